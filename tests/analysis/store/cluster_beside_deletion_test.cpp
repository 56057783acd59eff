// A console that opened a model before another process deleted one of its reports adds a cluster:
// the cluster is made with the markers of the reports that are still there, the deleted report
// is skipped, and the answer agrees with what was made; when a report that is there cannot take
// the marker, no cluster is made and the answer says so.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "analysis/store/file_system_model_tree.h"
#include "platform/oleaut/utf8.h"
#include "store_folder_fixture.h"
#include "unwritable_folder.h"

namespace orvane {
// Named apart from the other tests compiled in one unit with these.
namespace cluster_beside_deletion {
namespace {

namespace fs = store_testing::fs;

enum class Meanwhile { WeeklyDeletedWhole, WeeklyDeletionMidway, WeeklyCannotBeWritten };

struct Case {
  const char* name;
  Meanwhile meanwhile;
};

// The files of the family folder that name a cluster, and the markers of its reports.
std::size_t clusterFilesBelow(const fs::path& folder) {
  std::size_t files = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    files += entry.path().filename().string().rfind("cluster-", 0) == 0 ? 1 : 0;
  return files;
}

struct ClusterBesideADeletion : store_testing::StoreFolderFixture, ::testing::WithParamInterface<Case> {
  fs::path types() const { return root / "types"; }
  fs::path net1() const { return types() / "Net1"; }

  // Weekly deleted whole by another process, with a tree of its own.
  void deleteWeeklyInAnotherProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) {
      int code = 1;
      try {
        FileSystemSimpleModelTree tree(typeFolder);
        ModelFamily& family = *tree.find(L"Net1")->second;
        family.deleteClassification(family.findClassification(L"Weekly"));
        code = 0;
      } catch (...) {
      }
      ::_exit(code);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
};

TEST_P(ClusterBesideADeletion, MakesTheClusterWithTheMarkersOfTheReportsThereOrNoneAndSaysWhich) {
  {
    FileSystemSimpleModelTree tree(typeFolder);
    ModelFamily& family = *tree.createModel(L"Net1")->second;
    family.createCluster(nullptr, L"Other");
    family.createClassification(L"Weekly");
  }
  // This console's tree predates what the other process does.
  FileSystemSimpleModelTree tree(typeFolder);
  ModelFamily& family = *tree.find(L"Net1")->second;
  const fs::path moved = types() / ".Net1.0F0E0D0C-0B0A-0908-0706-050403020100.deleting";
  std::optional<store_testing::UnmovableFolder> unwritable;
  switch (GetParam().meanwhile) {
    case Meanwhile::WeeklyDeletedWhole:
      deleteWeeklyInAnotherProcess();
      break;
    case Meanwhile::WeeklyDeletionMidway:
      // Its record written and its folder moved out of the tree, its descriptor not yet gone.
      writeFile(types() / ".Net1.0F0E0D0C-0B0A-0908-0706-050403020100.intent",
                "[Intent]\noperation=delete-report\nfamily=Net1\nfrom=Weekly\n");
      fs::rename(net1() / "Weekly", moved);
      break;
    case Meanwhile::WeeklyCannotBeWritten:
      unwritable.emplace(net1() / "Weekly", store_testing::UnmovableFolder::How::Immutable);
      if (!unwritable->held()) GTEST_SKIP() << "no folder can be made immutable here (no root, or no flags)";
      break;
  }
  const bool made = GetParam().meanwhile != Meanwhile::WeeklyCannotBeWritten;
  const std::size_t filesBefore = clusterFilesBelow(net1());

  std::string said;
  try {
    family.createCluster(store_testing::clusterDefinition({{L"proto", Variant(L"tcp")}}), L"");
  } catch (const std::exception& e) {
    said = e.what();
  }
  EXPECT_EQ(said.empty(), made) << said;
  EXPECT_EQ(family.modelCount(), made ? 2u : 1u);
  // Made: its document and descriptor, and its marker in Report1 only. Not made: nothing of it.
  EXPECT_EQ(clusterFilesBelow(net1()), filesBefore + (made ? 3 : 0));
  EXPECT_EQ(fs::exists(net1() / "Weekly"), !made);
  if (fs::exists(moved)) {
    EXPECT_EQ(clusterFilesBelow(moved), 1u);
  }
  unwritable.reset();

  // The next start agrees, and has nothing to say.
  FileSystemSimpleModelTree start(typeFolder);
  for (const std::wstring& problem : start.problems()) ADD_FAILURE() << toUtf8(problem);
  const ModelFamily& shown = *start.find(L"Net1")->second;
  EXPECT_EQ(shown.modelCount(), made ? 2u : 1u);
  EXPECT_EQ(shown.classificationCount(), made ? 1u : 2u);
}

constexpr Case kCases[] = {
    {"WeeklyDeletedWhole", Meanwhile::WeeklyDeletedWhole},
    {"WeeklyDeletionMidway", Meanwhile::WeeklyDeletionMidway},
    {"WeeklyCannotBeWritten", Meanwhile::WeeklyCannotBeWritten},
};
INSTANTIATE_TEST_SUITE_P(Meanwhile, ClusterBesideADeletion, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cluster_beside_deletion
}  // namespace orvane
