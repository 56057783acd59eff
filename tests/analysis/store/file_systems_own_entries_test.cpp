// Entries a file system keeps of a removed file while it is open (FUSE's ".fuse_hidden<hex>",
// NFS's ".nfs<hex>"): no user's files. Delete Report and Delete model take those nobody holds
// with the folder, and refuse, saying a process still uses a file, while one is held open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "analysis/store/file_system_model_tree.h"
#include "analysis/store/results_database_lock.h"
#include "platform/oleaut/utf8.h"
#include "store_folder_fixture.h"
#include "tests/analysis/store/port_results.h"
#include "tests/support/fuse_image_mount.h"

namespace orvane {
namespace {

namespace fs = store_testing::fs;

struct FileSystemsOwnEntries : store_testing::StoreFolderFixture {
  // Net1 with the reports Report1 and Weekly, in typeFolder.
  ModelFamily& makeFamily(FileSystemSimpleModelTree& tree) {
    ModelFamily& family = *tree.createModel(L"Net1")->second;
    family.createCluster(nullptr, L"Other");
    family.createClassification(L"Weekly");
    return family;
  }
  // What the deletion threw ("" when it went through).
  static std::string refusal(const std::function<void()>& deletion) {
    try {
      deletion();
    } catch (const std::exception& e) {
      return e.what();
    }
    return {};
  }
};

TEST_F(FileSystemsOwnEntries, OnesNobodyHoldsGoWithTheFolderAndOneHeldOpenRefusesTheDeletion) {
  for (const char* kept : {".fuse_hidden0000000300000001", ".nfs000000000012abcd00000001"}) {
    SCOPED_TRACE(kept);
    fs::remove_all(root / "types");
    FileSystemSimpleModelTree tree(typeFolder);
    ModelFamily& family = makeFamily(tree);
    const fs::path folder(family.folderPath()), weekly = folder / "Weekly", report1 = folder / "Report1";
    writeFile(weekly / kept, "journal");
    writeFile(report1 / kept, "journal");
    {
      // Held open by a process: the deletions refuse, and nothing changed.
      const int held = ::open((weekly / kept).c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(held, 0);
      const std::string report = refusal([&] { family.deleteClassification(family.findClassification(L"Weekly")); });
      const std::string model = refusal([&] { tree.deleteModel(tree.find(L"Net1")); });
      ::close(held);
      for (const std::string& said : {report, model}) {
        EXPECT_NE(said.find("A process still uses a file of the folder '" + weekly.string() + "'"), std::string::npos)
            << said;
        EXPECT_NE(said.find(kept), std::string::npos) << said;
        EXPECT_NE(said.find("nothing was deleted"), std::string::npos) << said;
      }
      EXPECT_TRUE(fs::exists(weekly.string() + ".cln"));
      EXPECT_TRUE(fs::exists(weekly / kept));
    }
    EXPECT_EQ(refusal([&] { family.deleteClassification(family.findClassification(L"Weekly")); }), "");
    EXPECT_FALSE(fs::exists(weekly));
    EXPECT_EQ(refusal([&] { tree.deleteModel(tree.find(L"Net1")); }), "");
    EXPECT_TRUE(fs::is_empty(root / "types"));
  }
}

// On an ext2 image mounted through fuse2fs (default options), a file closed and removed at once
// is often kept as ".fuse_hidden..." for good: the kernel tells the file system of the close
// only after the removal. So results written into a report (their journals come and go with
// every commit) leave such entries, which held nobody.
TEST_F(FileSystemsOwnEntries, OnAFuseImageReportsAndModelsWithResultsAreDeleted) {
  testing::FuseImageMount image(root / "image.ext2", root / "mounted");
  if (!image.mounted()) GTEST_SKIP() << "no image could be mounted: " << image.whyNot();
  typeFolder = (root / "mounted" / "types").wstring();
  FileSystemSimpleModelTree tree(typeFolder);
  ModelFamily& family = makeFamily(tree);
  const ConcreteModel& cluster = **family.modelsBegin();
  const auto hiddenIn = [](const fs::path& folder) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().rfind(".fuse_hidden", 0) == 0) return true;
    return false;
  };
  for (const wchar_t* report : {L"Weekly", L"Report1"}) {
    const fs::path folder = fs::path(family.folderPath()) / report;
    const fs::path results = folder / ("cluster-" + toUtf8(cluster.clusterGUID()) + ".mdb");
    for (int run = 0; run < 20 && !hiddenIn(folder); ++run) testing::publishPortResults(results, 2000);
    // Where the kernel told it in time every time, the same removal of a file just closed.
    for (int i = 0; i < 2000 && !hiddenIn(folder); ++i) {
      const fs::path journal = resultsJournalPath(results.wstring());
      const int fd = ::open(journal.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0);
      ::close(fd);
      fs::remove(journal);
    }
    ASSERT_TRUE(hiddenIn(folder)) << "no entry of the file system's own was made";
  }
  {
    // One removed while this process holds it open is kept too, and refuses the deletion.
    const fs::path weekly = fs::path(family.folderPath()) / "Weekly", open = weekly / "cluster-open.mdb-journal";
    writeFile(open, "journal");
    const int held = ::open(open.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    fs::remove(open);
    const std::string refused = refusal([&] { family.deleteClassification(family.findClassification(L"Weekly")); });
    ::close(held);
    EXPECT_NE(refused.find("A process still uses a file of the folder '" + weekly.string() + "'"), std::string::npos)
        << refused;
    EXPECT_TRUE(fs::exists(weekly.string() + ".cln"));
  }
  EXPECT_EQ(refusal([&] { family.deleteClassification(family.findClassification(L"Weekly")); }), "");
  EXPECT_FALSE(fs::exists(fs::path(family.folderPath()) / "Weekly"));
  EXPECT_EQ(refusal([&] { tree.deleteModel(tree.find(L"Net1")); }), "");
  EXPECT_TRUE(fs::is_empty(fs::path(typeFolder)));
}

}  // namespace
}  // namespace orvane
