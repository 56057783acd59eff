// The headless console over a models folder holding every kind of damage a user's disk can
// have: it starts, says once what it could not open and why, leaves the damaged things as they
// are, and the healthy families work.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "host/scope_host.h"
#include "tests/host/console_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Each damaged family item in the scope tree must carry this image index, whatever its kind of
// damage.
constexpr int kDamagedImage = 6;  // the red cross of the snap-in's strip

// Builds one models folder with one damage of each kind before every test. One healthy family per
// type, "Branch office" and "Lab", shows that the rest of the tree still works beside the damage.
class DamagedModels : public testing::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    family("Firewall Traffic", "Branch office");
    family("Custom Model", "Lab");
    // Bytes that are no document, with a folder of the same stem beside them, so that deleting the
    // family must remove both and opening it must add nothing to the folder.
    write("Firewall Traffic/Garbage.xml", kGarbage);
    fs::create_directories(models() / "Firewall Traffic" / "Garbage");
    // A zero-byte file is reported with the same reason as the garbage, "No document element
    // found".
    write("Firewall Traffic/Empty.xml", "");
    write("Firewall Traffic/Truncated.xml", "<MiningModel>\n<Sequence maxLength=\"1\"/>\n<Trai");
    // A family folder with no Orphan.xml beside it; it is reported and is not listed among the
    // families.
    write("Firewall Traffic/Orphan/cluster-1.clu", "<ClusterDescriptor/>");
    // A model file with no folder; the start makes the empty folder, reports that, and lists the
    // family as healthy.
    write("Custom Model/Lonely.xml", "<MiningModel/>");
    // A readable model file whose folder cannot be read; the family is listed as damaged.
    write("Custom Model/Locked.xml", "<MiningModel/>");
    makeUnreadableFolder(models() / "Custom Model" / "Locked");
    // A plain file where a type folder belongs, so the root lists only the two other types.
    write("Database Events", "a file where the type folder belongs");
  }
  // Gives the folder its permissions back so it can be removed afterwards. The error-code overload
  // keeps the superuser's self-link, which cannot be resolved, from throwing; it yields false and
  // the link is left alone.
  void TearDown() override {
    if (fs::is_directory(models() / "Custom Model" / "Locked", ignored_))
      fs::permissions(models() / "Custom Model" / "Locked", fs::perms::owner_all);
  }

  // Parent folders are made first so nested paths such as Orphan/cluster-1.clu can be written.
  // Binary mode stores the bytes unchanged, so read() gets back exactly what was written.
  void write(const std::string& relative, const std::string& bytes) const {
    fs::create_directories((models() / relative).parent_path());
    std::ofstream(models() / relative, std::ios::binary) << bytes;
  }
  // The whole file as raw bytes, for comparing with what write() stored.
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // No permission for others; for the superuser, whom permissions do not stop, a folder that
  // is a link to itself, which no one can read either.
  void makeUnreadableFolder(const fs::path& folder) {
    // An effective user id of 0 is the superuser, whom permissions do not stop, so a folder with
    // no permissions would still be readable.
    if (::geteuid() != 0) {
      fs::create_directories(folder);
      fs::permissions(folder, fs::perms::none);
    } else {
      // The relative target is the link's own name, so resolving the link leads back to itself and
      // opening it fails.
      fs::create_directory_symlink(folder.filename(), folder);
    }
  }
  // The absolute path as a wide string, in the form the console prints at the start of each
  // problem line.
  std::wstring path(const std::string& relative) const { return fromUtf8((models() / relative).string()); }
  // The problems naming path, however many.
  std::vector<std::wstring> problemsOf(const std::vector<std::wstring>& lines, const std::string& relative) const {
    std::vector<std::wstring> found;
    for (const std::wstring& line : lines)
      if (line.starts_with(path(relative) + L":")) found.push_back(line);
    return found;
  }

  // The tests check these bytes stay on disk untouched and never appear in any line the console
  // shows.
  const std::string kGarbage = std::string("\x89PNG\r\n\x1a\npassword=hunter2\xff", 26);
  // Receives the error of TearDown's check, which is ignored on purpose.
  std::error_code ignored_;
};

TEST_F(DamagedModels, StartsAndListsEachProblemOnceWithItsReason) {
  // The start must not throw, whatever the folder holds.
  ASSERT_NO_THROW(start());
  host_.expand(host_.rootItem());
  // "Database Events" is missing because its entry is a file, not a folder.
  EXPECT_EQ(childTexts(host_.rootItem()), (std::vector<std::wstring>{L"Firewall Traffic", L"Custom Model"}));

  const std::vector<std::wstring> problems = host_.problems();
  struct Expected {
    const char* path;
    const wchar_t* reason;
  };
  // Each reason only has to be contained in the line, not equal to it. "Locked" only has to appear
  // somewhere in the line of the readable Locked.xml.
  const Expected expected[] = {
      {"Database Events", L"The model type 'Database Events' is not shown: "},
      {"Firewall Traffic/Garbage.xml", L"No document element found"},
      {"Firewall Traffic/Empty.xml", L"No document element found"},
      {"Firewall Traffic/Truncated.xml", L"(line 3)"},
      {"Firewall Traffic/Orphan", L"A model folder without its model file 'Orphan.xml'; it is not shown."},
      {"Custom Model/Locked.xml", L"Locked"},
      {"Custom Model/Lonely", L"The model folder was missing; an empty one was made."},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.path);
    const std::vector<std::wstring> lines = problemsOf(problems, e.path);
    // Exactly one line per damaged path: a problem is never reported twice.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(e.reason), std::wstring::npos) << toUtf8(lines[0]);
  }
  // Seven expected entries and seven lines, so nothing is reported beyond them.
  EXPECT_EQ(problems.size(), std::size(expected));
  // No line may carry any part of a file's content, and each problem must fit on one line.
  for (const std::wstring& line : problems) {
    EXPECT_EQ(line.find(L"hunter2"), std::wstring::npos) << "the file's bytes are never shown";
    EXPECT_EQ(line.find(L"<Trai"), std::wstring::npos);
    EXPECT_EQ(line.find(L'\n'), std::wstring::npos) << "one line per item";
  }
}

TEST_F(DamagedModels, DamagedFamiliesAreMarkedChildlessWithOnlyDeleteAndNothingIsWrittenIntoThem) {
  start();
  const ScopeItem firewall = itemAt({L"Firewall Traffic"});
  host_.expand(firewall);
  // Damaged families carry the " (damaged)" suffix and are sorted among the healthy ones. Orphan
  // is absent because it has no model file.
  EXPECT_EQ(childTexts(firewall), (std::vector<std::wstring>{L"Branch office", L"Empty (damaged)", L"Garbage (damaged)",
                                                               L"Truncated (damaged)"}));
  for (const wchar_t* name : {L"Empty (damaged)", L"Garbage (damaged)", L"Truncated (damaged)"}) {
    SCOPED_TRACE(toUtf8(name));
    const ScopeItem damaged = host_.childNamed(firewall, name);
    ASSERT_NE(damaged, 0);
    EXPECT_EQ(host_.item(damaged)->image, kDamagedImage);
    // No children, so the console offers nothing to expand under a family it could not read.
    EXPECT_FALSE(host_.item(damaged)->hasChildren);
    const HostResultView view = host_.select(damaged);
    EXPECT_TRUE(view.rows.empty());
    // Delete is the only action: no rename and no context-menu entries.
    EXPECT_TRUE(host_.deleteEnabled());
    EXPECT_FALSE(host_.renameEnabled());
    EXPECT_TRUE(host_.contextMenu(damaged).empty());
  }
  const ScopeItem custom = itemAt({L"Custom Model"});
  host_.expand(custom);
  // Lonely is healthy now that its folder was made; Locked is damaged because its folder cannot be
  // read.
  EXPECT_EQ(childTexts(custom), (std::vector<std::wstring>{L"Lab", L"Locked (damaged)", L"Lonely"}));

  // Opening and selecting the damaged families wrote nothing: the garbage is byte for byte the
  // same, and no folders were made for Empty or Truncated.
  EXPECT_EQ(read(models() / "Firewall Traffic" / "Garbage.xml"), kGarbage);
  EXPECT_TRUE(fs::is_empty(models() / "Firewall Traffic" / "Garbage"));  // no report folder made
  EXPECT_FALSE(fs::exists(models() / "Firewall Traffic" / "Empty"));
  EXPECT_FALSE(fs::exists(models() / "Firewall Traffic" / "Truncated"));
  EXPECT_EQ(read(models() / "Firewall Traffic" / "Empty.xml"), "");
}

TEST_F(DamagedModels, HealthyFamiliesWorkAndADamagedOneCanBeDeleted) {
  start();
  const ScopeItem firewall = itemAt({L"Firewall Traffic"});
  // Selected before it was ever expanded, as after a restart: the list holds the families.
  const HostResultView view = host_.select(firewall);
  // Branch office and the three damaged families.
  ASSERT_EQ(view.rows.size(), 4u);
  EXPECT_EQ(view.rows[0].text, L"Branch office");

  const ScopeItem branch = itemAt({L"Firewall Traffic", L"Branch office"});
  host_.select(branch);
  // A rename moves the model file to the new name.
  ASSERT_TRUE(host_.rename(branch, L"Branch west"));
  EXPECT_TRUE(fs::exists(models() / "Firewall Traffic" / "Branch west.xml"));
  // Counts the .xml model files directly in the type folder, so the count does not depend on the
  // console's view.
  const auto familyFiles = [this] {
    return std::count_if(fs::directory_iterator(models() / "Firewall Traffic"), fs::directory_iterator(),
                         [](const fs::directory_entry& e) { return e.path().extension() == ".xml"; });
  };
  const auto before = familyFiles();
  // Command 4 adds exactly one model file, and the group then holds Branch west, the new family
  // and the three damaged ones.
  ASSERT_EQ(host_.command(firewall, 4), S_OK);  // a new family
  EXPECT_EQ(familyFiles(), before + 1);
  EXPECT_EQ(childTexts(firewall).size(), 5u);

  const ScopeItem garbage = itemAt({L"Firewall Traffic", L"Garbage (damaged)"});
  host_.select(garbage);
  // The scripted Yes answers the delete question.
  dialogs_.answers = {Answer::Yes};
  EXPECT_EQ(host_.deleteItem(garbage), S_OK);
  const std::wstring question = dialogs_.shown.back().text;
  // The question names the damaged file's path but never its content.
  EXPECT_NE(question.find(path("Firewall Traffic/Garbage.xml")), std::wstring::npos) << toUtf8(question);
  EXPECT_EQ(question.find(L"hunter2"), std::wstring::npos);
  EXPECT_FALSE(fs::exists(models() / "Firewall Traffic" / "Garbage.xml"));
  // Both the file and the folder beside it are gone, and the item has left the tree.
  EXPECT_FALSE(fs::exists(models() / "Firewall Traffic" / "Garbage"));
  EXPECT_EQ(host_.childNamed(firewall, L"Garbage (damaged)"), 0);
  EXPECT_EQ(dialogs_.messageTexts(), std::vector<std::wstring>{});  // nothing failed
}

TEST_F(DamagedModels, RefreshReadsTheTypeFolderAgainWhereTheNodeOffersIt) {
  start();
  const ScopeItem firewall = itemAt({L"Firewall Traffic"});
  host_.select(host_.rootItem());
  // The root does not offer refresh, and a refresh on it returns S_FALSE.
  EXPECT_FALSE(host_.refreshEnabled());  // the root does not offer it
  EXPECT_EQ(host_.refresh(host_.rootItem()), S_FALSE);

  host_.select(firewall);
  ASSERT_TRUE(host_.refreshEnabled());
  // Repaired and added outside the console.
  write("Firewall Traffic/Garbage.xml", "<MiningModel/>");
  write("Firewall Traffic/Added.xml", "<MiningModel/>");
  fs::remove(models() / "Firewall Traffic" / "Empty.xml");
  EXPECT_EQ(host_.refresh(firewall), S_OK);
  // After the refresh, Empty is gone, Garbage opens healthy without its suffix, Added is new and
  // Truncated stays damaged.
  EXPECT_EQ(childTexts(firewall),
            (std::vector<std::wstring>{L"Added", L"Branch office", L"Garbage", L"Truncated (damaged)"}));
  std::vector<std::wstring> listed;
  for (const HostResultView::Row& row : host_.defaultRows(firewall)) listed.push_back(row.text);
  // The group's result list shows the same names in the same order as its scope children.
  EXPECT_EQ(listed, childTexts(firewall));
  // The repaired family opens as any other.
  EXPECT_TRUE(host_.item(itemAt({L"Firewall Traffic", L"Garbage"}))->hasChildren);
}

// What a start repaired after a crash is said in the same list as what it could not open.
TEST_F(DamagedModels, WhatTheStartRepairedIsListedBesideTheProblems) {
  // A leftover temporary file beside Lab.xml, holding an unfinished document; the start removes it
  // and reports the repair in the problems list.
  write("Custom Model/.Lab.xml.Ab12Cd", "<MiningModel");
  start();
  const std::vector<std::wstring> problems = host_.problems();
  const auto repaired = std::find_if(problems.begin(), problems.end(), [](const std::wstring& line) {
    return line.starts_with(L"Repaired after an interrupted operation: ") && line.find(L"temporary") != std::wstring::npos;
  });
  EXPECT_NE(repaired, problems.end());
  EXPECT_FALSE(fs::exists(models() / "Custom Model" / ".Lab.xml.Ab12Cd"));
}

}  // namespace
}  // namespace orvane
