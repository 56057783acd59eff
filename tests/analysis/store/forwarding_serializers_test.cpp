/*
 * Checks that two CompoundXMLSerializer objects sharing one DisconnectedXmlSerializer for the
 * family file share the definition but keep their training apart. The fixture first writes three
 * empty documents, then opens the family serializer and hands it to both cluster serializers. Each
 * test drives the cluster serializers and then reads the files back, directly or through a fresh
 * serializer, to see what reached disk. The tests check that saves land in the file when they
 * return, that a failed save leaves the file unchanged, that a missing or broken file makes every
 * call throw, and that a load waits while another holder has the folder's exclusive flock.
 */
#include "analysis/store/forwarding_serializers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "analysis/store/xml_serializer.h"
#include "tests/analysis/store/model_document_fixtures.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace store_testing;

struct ForwardingSerializers : ::testing::Test {
  ForwardingSerializers() {
    // Each file exists as a committed empty document before any serializer opens it;
    // AMissingOrDamagedFileFailsEveryCall shows that a missing file makes every call throw.
    XmlSerializer(folder.wide("family.xml"), true, true).commit();
    XmlSerializer(folder.wide("a.xml"), true, true).commit();
    XmlSerializer(folder.wide("b.xml"), true, true).commit();
    // Shared ownership, because both cluster serializers below forward family-level calls to this
    // one object.
    family = std::make_shared<DisconnectedXmlSerializer>(folder.wide("family.xml"), false, false);
    a = std::make_unique<CompoundXMLSerializer>(family, folder.wide("a.xml"));
    b = std::make_unique<CompoundXMLSerializer>(family, folder.wide("b.xml"));
  }
  // The same sequence for either cluster: statistics first, then the basis events with the
  // results' three weight sets, then commit.
  void train(Serializer& s) {
    s.saveModelStatistics(statistics);
    s.saveBasisEventsList(results, basis, statistics, results.xweights, results.yweights, results.zweights);
    s.commit();
  }
  testing::ScratchFolder folder;
  ModelColumns columns = realisticColumns();
  ModelStatistics statistics = realisticStatistics(columns);
  CompiledEventList basis = realisticBasis();
  LearningResults results = realisticResults();
  std::shared_ptr<DisconnectedXmlSerializer> family;
  std::unique_ptr<CompoundXMLSerializer> a, b;
};

TEST_F(ForwardingSerializers, ClustersShareTheDefinitionButNotTheirTraining) {
  a->saveModelColumns(columns);
  ModelColumns seen;
  b->loadModelColumns(seen);
  // b reads what a saved, through the shared family serializer; four is how many columns
  // realisticColumns returns.
  EXPECT_EQ(seen.size(), 4u);
  train(*a);
  train(*b);
  ModelStatistics s;
  // The family file refuses a statistics load after both clusters trained, so training went only
  // to the cluster files.
  EXPECT_THROW(XmlSerializer(folder.wide("family.xml"), false, false).loadModelStatistics(columns, s, false),
               std::runtime_error);  // the family file holds no statistics
  a->clearLearningResults();
  EXPECT_FALSE(a->hasLearningResults());
  EXPECT_TRUE(b->hasLearningResults());
  // A fresh reader of a.xml sees no results even though nothing was committed, so the clear was
  // written at once.
  EXPECT_FALSE(XmlSerializer(folder.wide("a.xml"), false, false).hasLearningResults());  // on disk at once
}

TEST_F(ForwardingSerializers, EverySaveIsOnDiskWhenItReturnsAndCommitWritesNothing) {
  a->saveProperties3D(0, Properties3D{});
  const std::string saved = folder.read("a.xml");
  EXPECT_NE(saved.find("Properties3D_0"), std::string::npos);
  const auto before = fs::last_write_time(folder.path() / "a.xml");
  DisconnectedXmlSerializer(folder.wide("a.xml"), false, false).commit();
  // An unchanged modification time shows that a commit through a separate serializer did not
  // rewrite the file.
  EXPECT_EQ(fs::last_write_time(folder.path() / "a.xml"), before);
}

TEST_F(ForwardingSerializers, AFailedSaveLeavesTheFileAsItWas) {
  train(*a);
  const std::string trained = folder.read("a.xml");
  LearningResults broken = results;
  // Removing the weights makes the save throw; the byte-for-byte comparison below proves nothing
  // was partly written.
  broken.weights.clear();
  EXPECT_THROW(a->saveBasisEventsList(broken, basis, statistics, results.xweights, results.yweights,
                                      results.zweights),
               std::invalid_argument);
  EXPECT_EQ(folder.read("a.xml"), trained);
  // Statistics saved alone (a mark's, grown by unseen values) leave the training on disk.
  a->saveModelStatistics(statistics);
  EXPECT_TRUE(DisconnectedXmlSerializer(folder.wide("a.xml"), false, false).hasLearningResults());
}

TEST_F(ForwardingSerializers, AMissingOrDamagedFileFailsEveryCall) {
  fs::remove(folder.path() / "a.xml");
  EXPECT_THROW(a->hasLearningResults(), std::runtime_error);
  EXPECT_THROW(a->saveProperties3D(0, Properties3D{}), std::runtime_error);
  // A save to a missing file throws instead of creating a new one.
  EXPECT_FALSE(fs::exists(folder.path() / "a.xml"));
  // A truncated root element; the error must name the file ("...b.xml] produced the error").
  folder.write("b.xml", "<MiningModel>");
  try {
    b->hasLearningResults();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("b.xml] produced the error"), std::string::npos) << e.what();
  }
  // A compound serializer with no family serializer is refused when it is built.
  EXPECT_THROW(CompoundXMLSerializer(nullptr, folder.wide("a.xml")), std::invalid_argument);
}

TEST_F(ForwardingSerializers, ALoadWaitsWhileASaveDeletesOldSideFiles) {
  train(*a);
  // A save in another process deleting side files no version names any more holds the folder.
  const int saver = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(saver, 0);
  // This descriptor takes the exclusive flock on the folder, as a saving process deleting old side
  // files would.
  ASSERT_EQ(::flock(saver, LOCK_EX), 0);
  std::atomic<bool> loaded{false};
  std::thread reader([&] {
    ModelStatistics read(columns);
    a->loadModelStatistics(columns, read, false);
    loaded = true;
  });
  // After 200 ms the reader must still be blocked; closing the descriptor releases the lock and
  // lets the load finish.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(loaded);
  ::close(saver);
  reader.join();
  EXPECT_TRUE(loaded);
}

}  // namespace
}  // namespace orvane
