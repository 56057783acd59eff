// List files: reading, quoting, writing, and the values the entry dialogs accept.
#include "console/pages/baseline/list_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/oleaut/utf8.h"
#include "tests/analysis/store/models_folder_scope.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// A folder of lists that is the models folder.
struct ListFolder : ::testing::Test {
  ListFolder() {
    std::string pattern = (fs::temp_directory_path() / "orvane-lists-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    models = std::make_unique<testing::ModelsFolderScope>(fromUtf8(folder.string()));
  }
  ~ListFolder() override {
    fs::remove_all(folder);
  }
  std::wstring write(const std::string& name, const std::string& bytes) const {
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return fromUtf8((folder / name).string());
  }
  std::string read(const std::string& name) const {
    std::ifstream in(folder / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path folder;
  std::unique_ptr<testing::ModelsFolderScope> models;
};

TEST_F(ListFolder, ValuesLoseOnlyTheirOuterQuotesAndComeBackQuotedByKind) {
  // Lines end as in every text file of data: at LF, a CR before it belonging to the end.
  const std::wstring path = write("ports.txt", "Port\r\n8080\n\n\"10.0.0.1\"\r\n  \"a\"b\"  \r\n\"\"\nx,y");
  const std::optional<ListFile> list = readListFile(path);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->header, L"Port");
  EXPECT_EQ(list->values, (std::vector<std::wstring>{L"8080", L"10.0.0.1", L"a\"b", L"\"\"", L"x,y"}));

  writeListFile(path, *list, ListKind::Ports);
  EXPECT_EQ(read("ports.txt"), "Port\r\n8080\r\n\"10.0.0.1\"\r\n\"a\"b\"\r\n\"\"\"\"\r\n\"x,y\"");
  writeListFile(path, ListFile{L"Service", {L"http", L"dns"}}, ListKind::Services);
  EXPECT_EQ(read("ports.txt"), "Service\r\n\"http\"\r\n\"dns\"");
  writeListFile(path, ListFile{L"Only the header", {}}, ListKind::Addresses);
  EXPECT_EQ(read("ports.txt"), "Only the header");
  EXPECT_EQ(readListFile(path)->values.size(), 0u);
  EXPECT_FALSE(readListFile(fromUtf8((folder / "missing.txt").string())));
}

// A directory where the file should be: no rename can replace it, even with every right.
TEST_F(ListFolder, AFailedWriteIsReportedAndLeavesWhatWasThere) {
  fs::create_directories(folder / "ports.txt" / "inside");
  EXPECT_THROW(writeListFile(fromUtf8((folder / "ports.txt").string()), ListFile{L"Port", {L"443"}}, ListKind::Ports),
               std::runtime_error);
  EXPECT_TRUE(fs::is_directory(folder / "ports.txt" / "inside"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "no temporary is left";
}

// The path of a list comes from the family's file, which someone else may have written: it may
// name any file of the user's, or a link to one. A list is written only as the user's own
// regular file inside the models folder, judged by the path's own text: a path that climbs
// with ".." (also out of a folder linked into the tree) or comes in through a link from outside
// is outside, and the file itself may not be a link.
TEST_F(ListFolder, AListIsWrittenOnlyAsARegularFileInsideTheModelsFolder) {
  const testing::ScratchFolder outside;
  const std::string startup = "echo started\n";
  outside.write("bashrc", startup);
  write("real.txt", "Port\r\n80");
  fs::create_symlink(outside.path() / "bashrc", folder / "to-outside.txt");
  fs::create_symlink(folder / "real.txt", folder / "to-inside.txt");
  fs::create_directory_symlink(outside.path(), folder / "linked-folder");
  fs::create_directory_symlink(folder, outside.path() / "door");
  struct Case {
    fs::path path;
    const wchar_t* why;
  };
  const Case cases[] = {
      {outside.path() / "bashrc", L"it lies outside the models folder"},
      {folder / ".." / outside.path().filename() / "bashrc", L"it lies outside the models folder"},
      {folder / "linked-folder" / ".." / outside.path().filename() / "bashrc", L"it lies outside the models folder"},
      {outside.path() / "door" / "real.txt", L"it lies outside the models folder"},
      {folder / "to-outside.txt", L"it is a symbolic link"},
      {folder / "to-inside.txt", L"it is a symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    const std::wstring path = fromUtf8(c.path.string());
    EXPECT_EQ(whyListFileIsReadOnly(path), c.why);
    try {
      writeListFile(path, ListFile{L"Port", {L"$(touch /tmp/x)"}}, ListKind::Services);
      ADD_FAILURE() << "written";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Cannot save '" + c.path.string() + "': " + toUtf8(c.why), 0), 0u)
          << e.what();
    }
    EXPECT_EQ(outside.read("bashrc"), startup);
    EXPECT_EQ(read("real.txt"), "Port\r\n80");
  }
  EXPECT_TRUE(fs::is_symlink(folder / "to-outside.txt"));
  EXPECT_TRUE(fs::is_symlink(folder / "to-inside.txt"));
  EXPECT_EQ(whyListFileIsReadOnly(fromUtf8((folder / "real.txt").string())), L"");
  writeListFile(fromUtf8((folder / "real.txt").string()), ListFile{L"Port", {L"443"}}, ListKind::Ports);
  EXPECT_EQ(read("real.txt"), "Port\r\n443");
  // A folder linked into the models folder (an administrator's model on another disk) is the
  // tree's own: its lists are saved where the link leads.
  const std::wstring linked = fromUtf8((folder / "linked-folder" / "ports.txt").string());
  EXPECT_EQ(whyListFileIsReadOnly(linked), L"");
  writeListFile(linked, ListFile{L"Port", {L"8080"}}, ListKind::Ports);
  EXPECT_EQ(outside.read("ports.txt"), "Port\r\n8080");
}

TEST(ListValues, PortsAndAddressesAreCheckedNotWrapped) {
  for (const auto& [text, port] : {std::pair<const wchar_t*, int>{L"0", 0}, {L"80", 80}, {L"65535", 65535},
                                   {L"65536", -1}, {L"99999", -1}, {L"-1", -1}, {L"", -1}, {L"8a", -1},
                                   {L"123456", -1}}) {
    const auto parsed = parsePort(text);
    EXPECT_EQ(parsed ? static_cast<int>(*parsed) : -1, port) << text;
  }
  for (const auto& [text, valid] : {std::pair<const wchar_t*, bool>{L"10.0.0.1", true}, {L"255.255.255.255", true},
                                    {L"0.0.0.0", true}, {L"300.1.1.1", false}, {L"10.1.2", false},
                                    {L"10.1.2.3.4", false}, {L"a.b.c.d", false}, {L"10..2.3", false},
                                    {L"-1.2.3.4", false}, {L"", false}})
    EXPECT_EQ(parseDottedQuad(text).has_value(), valid) << text;
  EXPECT_EQ(*parseDottedQuad(L"10.1.2.3"), 0x0A010203u);
  EXPECT_EQ(formatDottedQuad(0x0A010203u), L"10.1.2.3");
  EXPECT_EQ(formatDottedQuad(*parseDottedQuad(L"192.168.0.254")), L"192.168.0.254");
}

}  // namespace
}  // namespace orvane
