// Two consoles on one models folder: one renames or deletes a model while the other works on it.
// A report operation and a rename of its model end as one after the other would, and each answer
// says what was done; a start that opens a model whose folder another process's deletion or
// rename has just moved makes no folder in its place.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "analysis/store/file_system_model_tree.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/folder_lock.h"
#include "shown_by_start.h"
#include "store_folder_fixture.h"

namespace orvane {
// Named apart from the other tests compiled in one unit with these.
namespace two_consoles_on_one_model {
namespace {

namespace fs = store_testing::fs;
using store_testing::says;

struct TwoConsoles : store_testing::StoreFolderFixture {
  fs::path types() const { return root / "types"; }

  // Net1 with a cluster and the reports Report1 and Weekly, Weekly with results.
  void makeNet1() {
    FileSystemSimpleModelTree tree(typeFolder);
    ModelFamily& family = *tree.createModel(L"Net1")->second;
    guid = toUtf8((*family.createCluster(nullptr, L"Other"))->clusterGUID());
    family.createClassification(L"Weekly");
    writeFile(types() / "Net1" / "Weekly" / results(), "the results");
  }
  std::string results() const { return "cluster-" + guid + ".mdb"; }

  std::string guid;
};

// The second console opened Net1 before the first renamed it to Net2: its Delete Report and
// Rename report are refused, saying why, and the report stays whole under Net2.
TEST_F(TwoConsoles, AReportOperationAfterAnotherConsoleRenamedTheModelIsRefusedSayingSo) {
  const struct {
    const char* what;
    bool deletion;
  } cases[] = {{"Delete Report", true}, {"Rename report", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(types());
    fs::create_directories(types());
    makeNet1();
    FileSystemSimpleModelTree second(typeFolder);
    {
      FileSystemSimpleModelTree first(typeFolder);
      ASSERT_TRUE(first.renameModel(first.find(L"Net1"), L"Net2").renamed());
    }
    ModelFamily& stale = *second.find(L"Net1")->second;
    std::string said;
    try {
      if (c.deletion)
        stale.deleteClassification(stale.findClassification(L"Weekly"));
      else
        EXPECT_TRUE(stale.renameClassification(stale.findClassification(L"Weekly"), L"Daily"));
    } catch (const std::exception& e) {
      said = e.what();
    }
    EXPECT_TRUE(says(said, "was renamed or deleted by another process")) << said;
    EXPECT_TRUE(says(said, c.deletion ? "nothing was deleted" : "nothing was renamed")) << said;
    EXPECT_EQ(readFile(types() / "Net2" / "Weekly" / results()), "the results");
    EXPECT_TRUE(fs::exists(types() / "Net2" / "Weekly.cln"));
    EXPECT_FALSE(fs::exists(types() / "Net1"));
    const std::string start = store_testing::shownByStart(typeFolder);
    EXPECT_TRUE(says(start, "family Net2 clusters=1 reports=Report1;Weekly;")) << start;
    EXPECT_FALSE(says(start, "problem:")) << start;
  }
}

// While a report operation holds the model's folder (shared, as Delete Report and Rename report
// do all along), a rename of the model waits for it, and is refused saying why while it goes on;
// once it has ended the rename goes ahead.
TEST_F(TwoConsoles, ARenameOfTheModelWaitsForAReportOperationAndIsRefusedWhileItGoesOn) {
  makeNet1();
  std::atomic<bool> held{false}, done{false};
  std::thread reportOperation([&] {
    const FolderLock working((types() / "Net1").wstring(), FolderLock::Mode::Shared);
    held = true;
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  FileSystemSimpleModelTree tree(typeFolder);
  const RenameResult refused = tree.renameModel(tree.find(L"Net1"), L"Net2");
  done = true;
  reportOperation.join();
  EXPECT_EQ(refused.outcome, RenameResult::Outcome::NotMoved);
  EXPECT_TRUE(says(toUtf8(refused.reason), "while another operation uses it")) << toUtf8(refused.reason);
  EXPECT_TRUE(fs::exists(types() / "Net1" / "Weekly" / results()));
  EXPECT_FALSE(fs::exists(types() / "Net2"));
  EXPECT_TRUE(tree.renameModel(tree.find(L"Net1"), L"Net2").renamed());
  EXPECT_EQ(readFile(types() / "Net2" / "Weekly" / results()), "the results");
}

// A start listed Net1 just before another process's Delete model or Rename model wrote its record
// and moved the folder: opening the model then makes no folder in its place. A model file whose
// folder is missing with no such operation going on still gets one.
TEST_F(TwoConsoles, OpeningAModelWhoseFolderAnotherProcessJustMovedMakesNothing) {
  const struct {
    const char* what;
    const char* record;  // nullptr: none
    bool made;
  } cases[] = {
      {"a deletion", "[Intent]\noperation=delete-family\nfamily=Net1\n", false},
      {"a rename", "[Intent]\noperation=rename-family\nfamily=Net1\nto=Net2\n", false},
      {"no operation", nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(types());
    fs::remove_all(root / "moved");
    fs::create_directories(types());
    makeNet1();
    fs::rename(types() / "Net1", root / "moved");
    if (c.record) writeFile(types() / ".Net1.0F0E0D0C-0B0A-0908-0706-050403020100.intent", c.record);
    std::string said;
    try {
      FileSystemModelFamily family((types() / "Net1.xml").wstring());
    } catch (const FamilyChangedMeanwhile& e) {
      said = e.what();
    }
    EXPECT_EQ(fs::exists(types() / "Net1"), c.made);
    EXPECT_EQ(said.empty(), c.made) << said;
  }
}

}  // namespace
}  // namespace two_consoles_on_one_model
}  // namespace orvane
