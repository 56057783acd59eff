// A cluster learnt from a text file is saved as its family file and cluster document, loaded
// by a fresh process (this test program started again) into new objects, and classifies the
// same events with exactly the same memberships, bit for bit.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <bit>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "analysis/runs/cluster_classification.h"
#include "analysis/store/forwarding_serializers.h"
#include "analysis/store/xml_serializer.h"
#include "platform/oleaut/utf8.h"
#include "tests/analysis/runs/classified_cluster_fixture.h"
#include "tests/e2e/e2e_training.h"

// The parent's environment, copied into the child's below.
extern char** environ;

namespace orvane {
namespace {

using namespace e2e;

// Reads a CSV of the folder through the Jet text provider; "classify#csv" names classify.csv, read
// forward only.
std::unique_ptr<AdoDbSource> openCsv(const fs::path& folder, const wchar_t* table) {
  const std::wstring connection = L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder.wstring() +
                                  L";Extended Properties=\"text;HDR=Yes;FMT=Delimited\"";
  return std::make_unique<AdoDbSource>(connection, std::wstring(L"select * from [") + table + L"]",
                                       ado::adOpenForwardOnly, L"", L"");
}

// Memberships come back in the order the source delivers its events, so the two processes' vectors
// compare element by element; EXPECT rather than ASSERT because the function returns a value.
std::vector<float> classifyAll(const fs::path& folder, const ClusterSettings& settings, const TrainedCluster& trained) {
  auto source = openCsv(folder, L"classify#csv");
  testing::MembershipSink sink;
  ClusterClassificationOptions options;
  options.batchEvents = 64;
  EXPECT_FALSE(classifyCluster(*source, settings, &trained, sink, options).stopped);
  return sink.memberships;
}

std::wstring familyPath(const fs::path& folder) { return fromUtf8((folder / "family.xml").string()); }
std::wstring clusterPath(const fs::path& folder, const std::string& cluster) {
  return fromUtf8((folder / ("cluster-" + cluster + ".xml")).string());
}

// Runs the loading half below in a new process of this program; its exit status.
int runLoaderProcess(const fs::path& folder, const std::string& cluster) {
  // The running program's own path, read through Linux's /proc.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  // The filter picks only the loader, which is disabled and so runs only with the second flag.
  std::vector<std::string> args = {self, "--gtest_filter=ModelStoreLoader.*", "--gtest_also_run_disabled_tests"};
  // The two variables tell the loader where to read and which cluster; the parent's environment
  // follows them.
  std::vector<std::string> env = {"ORVANE_E2E_FOLDER=" + folder.string(), "ORVANE_E2E_CLUSTER=" + cluster};
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> argv, envp;
  // The pointers point into args and env, which must not change until the spawn has run.
  for (auto& a : args) argv.push_back(a.data());
  for (auto& e : env) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A failed spawn, a crash or a failing loader test all give a nonzero result.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Engine, AClusterSavedAndLoadedByAFreshProcessClassifiesWithBitIdenticalMemberships) {
  // Default sequence settings: each event stands alone.
  const SequenceSettings singleRows;
  {
    // The family document is committed before any cluster serializer reads it.
    XmlSerializer family(familyPath(folder), true, true);
    family.saveModelColumns(columns);
    family.saveSequenceSettings(singleRows);
    family.commit();
  }
  auto familySerializer = std::make_shared<DisconnectedXmlSerializer>(familyPath(folder), false, false);
  for (const auto& [algorithm, name] : {std::pair{LearningResults::kFuzzyAlgorithm, "fuzzy"}, std::pair{2, "principal"}}) {
    SCOPED_TRACE(name);
    // An empty cluster document, so the compound serializer starts with no learning results.
    XmlSerializer(clusterPath(folder, name), true, true).commit();  // as a new cluster starts
    CompoundXMLSerializer serializer(familySerializer, clusterPath(folder, name));
    EXPECT_FALSE(serializer.hasLearningResults());
    Cluster cluster;
    {
      auto source = openCsv(folder, L"train#csv");
      train(columns, *source, algorithm, serializer, cluster);
      if (HasFatalFailure()) return;
    }
    EXPECT_TRUE(serializer.hasLearningResults());
    const std::vector<float> expected = classifyAll(folder, cluster.options.settings, cluster.trained);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kNormalEvents + kPlanted));

    // The child process writes its memberships next to the other files.
    ASSERT_EQ(runLoaderProcess(folder, name), 0);
    std::ifstream in(folder / (std::string(name) + ".memberships"), std::ios::binary);
    // One more float than expected is asked for: for 405 events, 1624 bytes requested, and exactly
    // 1620 must arrive, so a shorter or a longer file fails.
    std::vector<float> loaded(expected.size() + 1);
    in.read(reinterpret_cast<char*>(loaded.data()), static_cast<std::streamsize>(loaded.size() * sizeof(float)));
    ASSERT_EQ(in.gcount(), static_cast<std::streamsize>(expected.size() * sizeof(float)));
    // The extra slot is dropped before the comparison.
    loaded.pop_back();
    // Comparing bit patterns rather than float values makes the check bit for bit: 0 against -0,
    // or two NaNs, cannot pass as equal.
    for (std::size_t i = 0; i < expected.size(); ++i)
      ASSERT_EQ(std::bit_cast<std::uint32_t>(loaded[i]), std::bit_cast<std::uint32_t>(expected[i])) << "event " << i;
  }
}

// The loading half, run only by the test above in its own process.
TEST(ModelStoreLoader, DISABLED_LoadsTheSavedClusterAndWritesItsMemberships) {
  const char* folderText = std::getenv("ORVANE_E2E_FOLDER");
  const char* cluster = std::getenv("ORVANE_E2E_CLUSTER");
  // Run by hand without the variables, the test is skipped rather than failed.
  if (!folderText || !cluster) GTEST_SKIP() << "started only by the model store end-to-end test";
  const fs::path folder(folderText);
  CompoundXMLSerializer serializer(std::make_shared<DisconnectedXmlSerializer>(familyPath(folder), false, false),
                                   clusterPath(folder, cluster));
  // The trained cluster is loaded with the settings just loaded, so the settings come first.
  const ClusterSettings settings = loadClusterSettings(serializer);
  ASSERT_TRUE(serializer.hasLearningResults());
  const TrainedCluster trained = loadTrainedCluster(serializer, settings);
  const std::vector<float> memberships = classifyAll(folder, settings, trained);
  // Raw floats in the machine's byte order, read back by the parent on the same machine.
  std::ofstream out(folder / (std::string(cluster) + ".memberships"), std::ios::binary);
  out.write(reinterpret_cast<const char*>(memberships.data()),
            static_cast<std::streamsize>(memberships.size() * sizeof(float)));
}

}  // namespace
}  // namespace orvane
