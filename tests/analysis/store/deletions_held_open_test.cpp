// Delete Report and Delete model on a FUSE file system (an ext2 image through fuse2fs) while a
// process holds a results file of the report in a way the deletion's check does not see: open
// under its own name in another process, open in a process of another user, open in another
// mount namespace, or mapped into memory without a descriptor. The file system keeps such a
// file as ".fuse_hidden..." when it is removed, and its folder cannot go. The report or model
// must still be deleted whole (gone from the tree at once, the rest of the model untouched),
// a start while the file is held must say what stays on disk and never that nothing was
// deleted, and a start after the holder let go must remove what stayed, and only that: a new
// report or model of the name made meanwhile stays. And a deletion's folder out of the tree is
// never taken for a model.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "analysis/store/file_system_model_tree.h"
#include "platform/oleaut/utf8.h"
#include "store_folder_fixture.h"
#include "tests/analysis/store/port_results.h"
#include "tests/support/fuse_image_mount.h"

namespace orvane {
// Named apart from the other tests compiled in one unit with these.
namespace deletions_held_open {
namespace {

namespace fs = store_testing::fs;

enum class Holder { OtherProcess, OtherUser, OtherMountNamespace, MappingOnly };
enum class Deletion { Report, Model };

struct Case {
  const char* name;
  Holder holder;
  Deletion deletion;
};

// A child process holding a file as holder says until it is released.
class HeldByAnother {
 public:
  HeldByAnother(const fs::path& file, Holder holder) {
    struct stat st {};
    int ready[2];
    if (::stat(file.c_str(), &st) != 0 || ::pipe2(ready, O_CLOEXEC) != 0) {
      whyNot_ = "the file to hold is not there";
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      holdAndWait(file.c_str(), static_cast<std::size_t>(st.st_size), holder, ready[1]);
    }
    ::close(ready[1]);
    char answer = 0;
    if (pid_ < 0 || ::read(ready[0], &answer, 1) != 1) {
      int status = 0;
      if (pid_ > 0) ::waitpid(pid_, &status, 0);
      whyNot_ = WIFEXITED(status) && WEXITSTATUS(status) == kNoNamespace ? "unshare(CLONE_NEWNS) is refused here"
                                                                          : "the holder could not hold the file";
      pid_ = -1;
    }
    ::close(ready[0]);
  }
  ~HeldByAnother() { release(); }
  HeldByAnother(const HeldByAnother&) = delete;
  HeldByAnother& operator=(const HeldByAnother&) = delete;

  bool holding() const { return pid_ > 0; }
  const std::string& whyNot() const { return whyNot_; }
  void release() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  static constexpr int kNoNamespace = 3;

  // In the child: only system calls from here on.
  [[noreturn]] static void holdAndWait(const char* file, std::size_t bytes, Holder holder, int ready) {
    constexpr uid_t kNobody = 65534;
    if (holder == Holder::OtherUser &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
         ::setresuid(kNobody, kNobody, kNobody) != 0))
      ::_exit(2);
    // As `unshare -m` does: a mount namespace of its own whose mounts are private copies.
    if (holder == Holder::OtherMountNamespace &&
        (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0))
      ::_exit(kNoNamespace);
    const int fd = ::open(file, O_RDONLY);
    if (fd < 0) ::_exit(4);
    if (holder == Holder::MappingOnly) {
      if (::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd, 0) == MAP_FAILED) ::_exit(5);
      ::close(fd);
    }
    if (::write(ready, "1", 1) != 1) ::_exit(6);
    for (;;) ::pause();
  }

  pid_t pid_ = -1;
  std::string whyNot_;
};

// Every ".fuse_hidden..." entry below folder.
std::vector<fs::path> keptByTheFileSystem(const fs::path& folder) {
  std::vector<fs::path> kept;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().filename().string().rfind(".fuse_hidden", 0) == 0) kept.push_back(entry.path());
  return kept;
}

std::string joined(const std::vector<std::wstring>& lines) {
  std::string text;
  for (const std::wstring& line : lines) text += toUtf8(line) + "\n";
  return text;
}

std::vector<std::string> entriesOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

struct DeletionsHeldOpen : store_testing::StoreFolderFixture, ::testing::WithParamInterface<Case> {};

TEST_P(DeletionsHeldOpen, EndWholeAndTheStartsSayWhatStaysOnDisk) {
  orvane::testing::FuseImageMount image(root / "image.ext2", root / "mounted", true);
  if (!image.mounted()) GTEST_SKIP() << "no image could be mounted: " << image.whyNot();
  const fs::path types = root / "mounted" / "types";
  typeFolder = types.wstring();
  const bool ofReport = GetParam().deletion == Deletion::Report;
  fs::path results;
  {
    FileSystemSimpleModelTree tree(typeFolder);
    ModelFamily& family = *tree.createModel(L"Net1")->second;
    family.createCluster(nullptr, L"Other");
    family.createClassification(L"Weekly");
    const std::string cluster = "cluster-" + toUtf8((**family.modelsBegin()).clusterGUID()) + ".mdb";
    results = types / "Net1" / "Weekly" / cluster;
    orvane::testing::publishPortResults(results, 50);
    orvane::testing::publishPortResults(types / "Net1" / "Report1" / cluster, 50);

    HeldByAnother held(results, GetParam().holder);
    if (!held.holding()) GTEST_SKIP() << held.whyNot();
    std::string said;
    try {
      if (ofReport)
        family.deleteClassification(family.findClassification(L"Weekly"));
      else
        tree.deleteModel(tree.find(L"Net1"));
    } catch (const std::exception& e) {
      said = e.what();
    }
    // Gone from the tree at once: the holder keeps only what is out of it.
    EXPECT_EQ(said, "");
    EXPECT_FALSE(fs::exists(types / "Net1" / "Weekly"));
    EXPECT_FALSE(fs::exists(types / "Net1" / "Weekly.cln"));
    if (ofReport) {
      EXPECT_TRUE(family.findClassification(L"Weekly") == family.classificationsEnd());
      EXPECT_EQ(orvane::testing::resultsProblem(types / "Net1" / "Report1" / cluster, 50), "");
    } else {
      EXPECT_TRUE(tree.find(L"Net1") == tree.end());
      EXPECT_FALSE(fs::exists(types / "Net1.xml"));
      EXPECT_FALSE(fs::exists(types / "Net1"));
    }
    EXPECT_FALSE(keptByTheFileSystem(types).empty()) << "the file system kept no file of the deletion";

    // A start while the file is held: the deletion stands, and the start says what stays.
    FileSystemSimpleModelTree start(typeFolder);
    const std::string problems = joined(start.problems());
    if (ofReport) {
      const auto net1 = start.find(L"Net1");
      ASSERT_TRUE(net1 != start.end());
      EXPECT_TRUE(net1->second->findClassification(L"Weekly") == net1->second->classificationsEnd());
      EXPECT_TRUE(net1->second->findClassification(L"Report1") != net1->second->classificationsEnd());
      EXPECT_NE(problems.find("The report 'Weekly' of the model 'Net1' has been deleted, but a process still uses a "
                              "file of it: the file system keeps it as '"),
                std::string::npos)
          << problems;
    } else {
      EXPECT_TRUE(start.find(L"Net1") == start.end());
      EXPECT_NE(problems.find("The model 'Net1' has been deleted, but a process still uses a file of it: the file "
                              "system keeps it as '"),
                std::string::npos)
          << problems;
    }
    EXPECT_EQ(problems.find("nothing was deleted"), std::string::npos) << problems;
    EXPECT_EQ(problems.find("A model folder without its model file"), std::string::npos) << problems;
    EXPECT_EQ(problems.find("never completed"), std::string::npos) << problems;

    // The name is free again, and a new report or model of it is no part of the deletion: it
    // is made, and classified into.
    if (ofReport)
      start.find(L"Net1")->second->createClassification(L"Weekly");
    else
      start.createModel(L"Net1")->second->createClassification(L"Weekly");
    EXPECT_NO_THROW(orvane::testing::publishPortResults(types / "Net1" / "Weekly" / cluster, 7));
  }
  // The holder is gone (the file system removes its file once the close reaches it): the next
  // start finishes the removal, and nothing of the deletion stays.
  for (int wait = 0; wait < 300 && !keptByTheFileSystem(types).empty(); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  FileSystemSimpleModelTree start(typeFolder);
  EXPECT_EQ(joined(start.problems()), "");
  EXPECT_NE(joined(start.repairs()).find(ofReport ? "the deletion of the report 'Weekly' of the model 'Net1' has been "
                                                    "completed"
                                                  : "the deletion of the model 'Net1' has been completed"),
            std::string::npos)
      << joined(start.repairs());
  EXPECT_EQ(entriesOf(types), (std::vector<std::string>{"Net1", "Net1.xml"}));
  const auto net1 = start.find(L"Net1");
  ASSERT_TRUE(net1 != start.end());
  EXPECT_TRUE(net1->second->findClassification(L"Weekly") != net1->second->classificationsEnd());
  EXPECT_EQ(orvane::testing::resultsProblem(types / "Net1" / "Weekly" / results.filename(), 7), "");
}

// A deletion's folder out of the tree whose intent record is gone (removed by hand): no start
// takes it for a model, and each says what it is; one with its record is the record's to name.
struct DeletionFoldersOutOfTheTree : store_testing::StoreFolderFixture {};

TEST_F(DeletionFoldersOutOfTheTree, AreNoModelsAndOneWithoutItsRecordIsNamed) {
  const fs::path types(typeFolder);
  const std::string guid = "0F0E0D0C-0B0A-0908-0706-050403020100";
  fs::create_directories(types / (".Net1." + guid + ".deleted") / "Weekly");
  fs::create_directories(types / (".Net2." + guid + ".deleting"));
  writeFile(types / (".Net2." + guid + ".intent"), "[Intent]\noperation=delete-family\nfamily=Net2\n");
  FileSystemSimpleModelTree start(typeFolder);
  const std::string problems = joined(start.problems());
  EXPECT_NE(problems.find(".Net1." + guid + ".deleted: What stays of a deletion of the model 'Net1' or of one of "
                          "its reports, whose intent record is gone; it is not shown."),
            std::string::npos)
      << problems;
  EXPECT_EQ(problems.find("A model folder without its model file"), std::string::npos) << problems;
  EXPECT_EQ(start.size(), 0u);
  EXPECT_TRUE(fs::exists(types / (".Net1." + guid + ".deleted") / "Weekly"));
  // The recorded one is finished.
  EXPECT_EQ(entriesOf(types), std::vector<std::string>{".Net1." + guid + ".deleted"});
}

constexpr Case kCases[] = {
    {"ReportOpenInAnotherProcess", Holder::OtherProcess, Deletion::Report},
    {"ReportOpenAsAnotherUser", Holder::OtherUser, Deletion::Report},
    {"ReportOpenInAnotherMountNamespace", Holder::OtherMountNamespace, Deletion::Report},
    {"ReportMappedWithoutADescriptor", Holder::MappingOnly, Deletion::Report},
    {"ModelOpenInAnotherProcess", Holder::OtherProcess, Deletion::Model},
    {"ModelOpenAsAnotherUser", Holder::OtherUser, Deletion::Model},
    {"ModelOpenInAnotherMountNamespace", Holder::OtherMountNamespace, Deletion::Model},
    {"ModelMappedWithoutADescriptor", Holder::MappingOnly, Deletion::Model},
};
INSTANTIATE_TEST_SUITE_P(Holders, DeletionsHeldOpen, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace deletions_held_open
}  // namespace orvane
