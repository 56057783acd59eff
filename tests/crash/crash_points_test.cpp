// Every multi-file operation of the store and every run that writes into it, cut right after
// each of its file-system calls: the next start must find every family old or new (or repaired,
// and said so), loadable, renamable and deletable, with passwords and mail settings of one
// generation, results databases of the run before or of the whole new run, and nothing outside
// what the operation changes touched (tests/crash/harness).
//
// The same operations of the store stood still at each of those calls while a second process
// starts on the store (a second console, a script): the operation must go on and succeed, the
// start must repair and report nothing of it (nothing but what a start right before the
// operation reports: the leftovers some operations are prepared with), and the store must
// check afterwards.
//
// The deletions of a report and of a family stood still at each of those calls while a
// classification starts into the report: either the run started and the deletion refused,
// leaving every file as it was, or the deletion ended whole and the run was refused.
//
// The deletions (and the creation of a report) also run with the model kept on another disk as an
// administrator lays it out (tmpfs, mounted by the test; skipped where mounting is refused): its
// folder a symbolic link to a folder there ("-linked"), or the mount point of it ("-mounted",
// where Delete model refuses and only Delete Report runs). Delete model of a linked model takes
// only the link: the far disk keeps every file it held, but those of a deleted report.
//
// The deletions with another folder put where the model keeps its folder at each of their calls
// (its link re-pointed, or its folder moved away and another put in its place): nothing of that
// folder may go.
//
// Each test runs twice: on the file system as it is, and as on one that makes no nameless files
// (the writer's open with O_TMPFILE refused), where files of work in progress are made under
// their names.
//
// CI tries a sample of the points of each operation; ORVANE_CRASH_ALL=1 (scripts/crash-test)
// tries every one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/other_disk.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kOperations{
    "create-cluster", "create-family", "create-from-type", "create-report", "credentials",   "delete-cluster",
    "delete-family",  "delete-report", "mail",             "rename-family", "rename-report", "report-credentials",
    "delete-family-linked", "delete-report-linked", "delete-report-mounted", "create-report-linked",
    "store-results", "store-results-in-place",
    // The runs (tests/crash/harness/runs_scenario.h).
    "classify-report", "classify-report-again", "classify-report-stopped", "analyze-report-stopped", "clean-model",
    "mark-events", "export-cluster",
    "retrain-cluster",
    "create-family-initialised", "train-firewall", "train-firewall-first",
    // A view's write into results cut, then a run's results put over them.
    "sort-results-then-classify", "mark-events-then-classify",
};
// The operations a second start runs beside: those of the model tree, the trainings and the
// report's Analyze that keeps each cluster's outcome (the publication of a classification's
// results has its own test beside views and starts).
const std::vector<std::string> kStartedBeside{
    "create-cluster", "create-family", "create-from-type", "create-report", "credentials", "delete-cluster",
    "delete-family", "delete-report", "mail", "rename-family", "rename-report", "report-credentials",
    "delete-family-linked", "delete-report-linked", "delete-report-mounted", "create-report-linked",
    "clean-model", "retrain-cluster", "create-family-initialised", "train-firewall", "train-firewall-first",
    "analyze-report-stopped",
};
// The deletions a run starts beside (Delete model of a linked model takes only the link, and
// leaves a run behind it to go on).
const std::vector<std::string> kRunStartedBeside{"delete-family", "delete-report", "delete-report-linked",
                                                 "delete-report-mounted"};
// The deletions another folder is put in place beside.
const std::vector<std::string> kFolderPutInPlace{"delete-family", "delete-report", "delete-family-linked",
                                                 "delete-report-linked"};
constexpr long kSampledPoints = 8;

// An operation, and whether the writer's file system makes nameless files.
using Case = std::tuple<std::string, bool>;

struct Outcome {
  int status = 0;
  std::string errors;
  bool exitedWith(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
  bool killed() const { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }
};

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The thread checker's options of the test without log_path: with it, the checker's start-up
// makes the log's folder through the preloaded library's mkdir before that library is
// initialised, and the writer hangs there (tests/sanitizers/README.md). Its reports go to the
// writer's stderr, which the test shows.
std::string threadCheckerOptionsWithoutLogPath(const std::string& options) {
  std::string kept;
  std::size_t start = 0;
  while (start <= options.size()) {
    const std::size_t end = std::min(options.find_first_of(": ,\t\n", start), options.size());
    const std::string option = options.substr(start, end - start);
    if (!option.empty() && option.rfind("log_path=", 0) != 0) kept += (kept.empty() ? "" : ":") + option;
    start = end + 1;
  }
  return kept;
}

// Runs the writer with the environment of the test plus extra settings; stderr is collected.
Outcome runWriter(const std::string& command, const std::string& operation, const fs::path& root,
                  const std::vector<std::string>& extraEnvironment) {
  std::vector<std::string> environment(extraEnvironment);
  for (char** e = environ; *e; ++e) environment.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = ORVANE_CRASH_WRITER, rootText = root.string(), commandText = command,
              operationText = operation;
  char* argv[] = {program.data(), commandText.data(), operationText.data(), rootText.data(), nullptr};

  const fs::path errors = root.string() + ".stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  Outcome outcome;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
    outcome.status = -1;
    outcome.errors = "cannot start the writer";
  } else {
    ::waitpid(pid, &outcome.status, 0);
    outcome.errors = readText(errors);
  }
  posix_spawn_file_actions_destroy(&actions);
  fs::remove(errors);
  return outcome;
}

// The points to cut at: all of 1..count, or first, last and an even spread between.
std::vector<long> cutPoints(long count) {
  std::vector<long> points;
  const char* all = ::getenv("ORVANE_CRASH_ALL");
  if ((all && std::string(all) == "1") || count <= kSampledPoints) {
    for (long n = 1; n <= count; ++n) points.push_back(n);
    return points;
  }
  for (long i = 0; i < kSampledPoints; ++i) points.push_back(1 + i * (count - 1) / (kSampledPoints - 1));
  return points;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Where the family "Alpha" keeps its folder.
enum class Layout { InTheTree, LinkedToAnotherDisk, OnAMountPoint };

Layout layoutOf(const std::string& operation) {
  const auto endsWith = [&](const std::string& end) {
    return operation.size() > end.size() && operation.compare(operation.size() - end.size(), end.size(), end) == 0;
  };
  return endsWith("-linked") ? Layout::LinkedToAnotherDisk : endsWith("-mounted") ? Layout::OnAMountPoint
                                                                                  : Layout::InTheTree;
}

class CrashPoints : public ::testing::TestWithParam<Case> {
 protected:
  CrashPoints() {
    base = fs::temp_directory_path() /
           ("orvane-crash-" + std::to_string(::getpid()) + "-" + operation() + (namelessRefused() ? "-named" : ""));
    fs::remove_all(base);
    fs::create_directories(base);
    root = base / "store";
    prepared = base / "prepared";
    said = base / "beside.stderr";
    status = base / "beside.status";
    const Outcome outcome = runWriter("prepare", operation(), root, {});
    EXPECT_TRUE(outcome.exitedWith(0)) << outcome.errors;
    fs::copy(root, prepared, fs::copy_options::recursive);
    arrange();
  }
  ~CrashPoints() override {
    mountPoint.reset();
    otherDisk.reset();
    fs::remove_all(base);
  }
  void SetUp() override {
    if (layoutOf(operation()) != Layout::InTheTree && !arranged)
      GTEST_SKIP() << "no tmpfs can be mounted here (mounting needs root)";
  }

  // Back to the prepared store, at the same path (documents hold absolute paths), with a copy of
  // Alpha's folder beside it for put-decoy (crash_scenario.h).
  void restore() {
    mountPoint.reset();
    fs::remove_all(root);
    fs::remove_all(base / "decoy");
    fs::remove_all(base / "Alpha-away");
    fs::copy(prepared, root, fs::copy_options::recursive);
    arrange();
    if (alphaFolder.empty()) return;
    fs::copy(fs::canonical(alphaFolder), base / "decoy", fs::copy_options::recursive);
    decoyBefore = filesOfDecoy(base / "decoy");
  }

  // The decoy's files by their paths inside it.
  static std::map<std::string, std::string> filesOfDecoy(const fs::path& at) {
    std::map<std::string, std::string> files;
    for (const auto& [path, bytes] : filesBelow(at)) files[fs::path(path).lexically_relative(at).string()] = bytes;
    return files;
  }

  // Alpha's folder put on the other disk as the operation's layout says.
  void arrange() {
    const Layout layout = layoutOf(operation());
    arranged = layout == Layout::InTheTree;
    fs::path alpha;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
      if (entry.path().filename() == "Alpha.xml") alpha = entry.path().parent_path() / "Alpha";
    alphaFolder = alpha;
    if (arranged || alpha.empty()) return;
    if (layout == Layout::OnAMountPoint) {
      orvane::testing::moveEntries(alpha, base / "staging");
      mountPoint.emplace(alpha);
      orvane::testing::moveEntries(base / "staging", alpha);
      arranged = mountPoint->held();
      return;
    }
    if (!otherDisk) otherDisk.emplace(base / "disk2");
    for (const fs::directory_entry& entry : fs::directory_iterator(otherDisk->path())) fs::remove_all(entry.path());
    arranged = otherDisk->held();
    if (arranged) orvane::testing::keepBehindALink(alpha, otherDisk->path() / "Alpha");
    if (arranged) farBefore = filesBelow(otherDisk->path());
  }

  // Every file of the store: below the models folder and on the other disk.
  std::set<std::string> storeFiles() const {
    std::set<std::string> files;
    for (const fs::path& folder : {root / "data", otherDisk ? otherDisk->path() : fs::path()}) {
      if (folder.empty()) continue;
      for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        files.insert(entry.path().string());
    }
    return files;
  }

  // Every file below folder with its bytes.
  static std::map<std::string, std::string> filesBelow(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file()) files[entry.path().string()] = readText(entry.path());
    return files;
  }

  // After a check, which deletes every family (a linked one by its link alone): "" when the other
  // disk still holds every file it held before the operation as it was, but those of the report
  // a Delete Report deletes; else what it lost.
  std::string lostOnTheOtherDisk() const {
    std::string lost;
    if (!otherDisk) return lost;
    const std::string deleted = (otherDisk->path() / "Alpha" / "Weekly").string();
    const bool reportDeleted = operation().rfind("delete-report", 0) == 0;
    const std::map<std::string, std::string> now = filesBelow(otherDisk->path());
    for (const auto& [path, bytes] : farBefore) {
      if (reportDeleted && (path.rfind(deleted + "/", 0) == 0 || path == deleted + ".cln")) continue;
      const auto there = now.find(path);
      if (there == now.end())
        lost += " " + path + " (gone)";
      else if (there->second != bytes)
        lost += " " + path + " (changed)";
    }
    return lost;
  }

  const std::string& operation() const { return std::get<0>(GetParam()); }
  bool namelessRefused() const { return std::get<1>(GetParam()); }

  // The writer's settings with the preloaded library, and more.
  std::vector<std::string> preloaded(std::vector<std::string> more) const {
    more.push_back(std::string("LD_PRELOAD=") + ORVANE_CRASH_PRELOAD);
    // In a sanitizer build the sanitizer's runtime would refuse to come after the preloaded library.
    more.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    if (const char* options = ::getenv("TSAN_OPTIONS"))
      more.push_back("TSAN_OPTIONS=" + threadCheckerOptionsWithoutLogPath(options));
    if (namelessRefused()) more.push_back("ORVANE_CRASH_REFUSE_NAMELESS=1");
    return more;
  }

  // Runs the operation whole; how many counted calls it made (0 when it failed).
  long countCalls() {
    const fs::path countFile = base / "count";
    const Outcome whole = runWriter("run", operation(), root, preloaded({"ORVANE_CRASH_COUNT_FILE=" + countFile.string()}));
    EXPECT_TRUE(whole.exitedWith(0)) << whole.errors;
    return whole.exitedWith(0) ? std::stol(readText(countFile)) : 0;
  }

  // Runs the operation while a second process, "crash_writer <command>", starts beside it at
  // point ("arm": right before its first call); that process must end well. The operation's
  // outcome; what the second process said is in the file said.
  Outcome runBeside(const std::string& command, const std::string& point) {
    restore();
    fs::remove(status);
    fs::remove(said);
    const std::string starter = quoted(ORVANE_CRASH_WRITER) + " " + command + " " + quoted(operation()) + " " +
                                quoted(root.string()) + " 2>" + quoted(said.string()) + "; echo $? >" +
                                quoted(status.string());
    const Outcome run = runWriter("run", operation(), root,
                                  preloaded({"ORVANE_CRASH_START_AT=" + point, "ORVANE_CRASH_STARTER=" + starter}));
    EXPECT_EQ(readText(status), "0\n") << command << " at call " << point << " failed: " << readText(said);
    return run;
  }

  fs::path base, root, prepared;
  fs::path said, status;  // what a second process beside the operation said, and its exit code
  // Unmounted before the folders go (declared after them, so ended first).
  std::optional<orvane::testing::OtherDisk> otherDisk, mountPoint;
  bool arranged = false;
  std::map<std::string, std::string> farBefore;  // the other disk's files before the operation
  fs::path alphaFolder;                           // where Alpha keeps its folder
  std::map<std::string, std::string> decoyBefore;  // the files of the copy put-decoy puts there
};

TEST_P(CrashPoints, EveryCutLeavesTheOldOrTheNewStoreAndTheNextStartRepairsIt) {
  const long count = countCalls();
  ASSERT_GT(count, 0);
  const Outcome afterWhole = runWriter("check", operation(), root, {});
  EXPECT_TRUE(afterWhole.exitedWith(0)) << "after the whole operation:\n" << afterWhole.errors;
  EXPECT_EQ(lostOnTheOtherDisk(), "") << "after the whole operation";

  for (long point : cutPoints(count)) {
    restore();
    const Outcome cut = runWriter("run", operation(), root, preloaded({"ORVANE_CRASH_AT=" + std::to_string(point)}));
    EXPECT_TRUE(cut.killed()) << "not cut at call " << point << " of " << count << ": " << cut.errors;
    const Outcome checked = runWriter("check", operation(), root, {});
    EXPECT_TRUE(checked.exitedWith(0)) << "cut after call " << point << " of " << count << ":\n" << checked.errors;
    EXPECT_EQ(lostOnTheOtherDisk(), "") << "cut after call " << point << " of " << count;
  }
}

using SecondStart = CrashPoints;

TEST_P(SecondStart, AStartBesideTheOperationAtEveryPointLeavesItsWorkToIt) {
  const long count = countCalls();
  ASSERT_GT(count, 0);

  // The lines of a start beside the operation at point.
  const auto startAt = [&](const std::string& point) {
    const Outcome run = runBeside("start", point);
    EXPECT_TRUE(run.exitedWith(0)) << "with a start at call " << point << " of " << count << ": " << run.errors;
    std::set<std::string> lines;
    std::istringstream text(readText(said));
    for (std::string line; std::getline(text, line);) lines.insert(line);
    return lines;
  };
  const std::set<std::string> before = startAt("arm");
  for (long point : cutPoints(count)) {
    for (const std::string& line : startAt(std::to_string(point)))
      EXPECT_TRUE(before.count(line)) << "the start at call " << point << " of " << count << " said: " << line;
    const Outcome checked = runWriter("check", operation(), root, {});
    EXPECT_TRUE(checked.exitedWith(0)) << "with a start at call " << point << " of " << count << ":\n"
                                       << checked.errors;
    EXPECT_EQ(lostOnTheOtherDisk(), "") << "with a start at call " << point << " of " << count;
  }
}

using RunStartingBeside = CrashPoints;

TEST_P(RunStartingBeside, TheDeletionEndsWholeOrRefusesHavingChangedNothing) {
  const long count = countCalls();
  ASSERT_GT(count, 0);

  // The deletion beside a run starting at point: whether the run started, and the deletion.
  const auto deleteAt = [&](const std::string& point) {
    const Outcome deletion = runBeside("start-run", point);
    return std::make_pair(readText(said).rfind("run started", 0) == 0, deletion);
  };
  // Right before the deletion, the run starts and the deletion is refused at once.
  const auto [startedFirst, refusedFirst] = deleteAt("arm");
  ASSERT_TRUE(startedFirst) << readText(said);
  ASSERT_TRUE(refusedFirst.exitedWith(1)) << refusedFirst.errors;
  const std::set<std::string> asBefore = storeFiles();
  for (long point : cutPoints(count)) {
    const auto [started, deletion] = deleteAt(std::to_string(point));
    const std::string where = "with a run starting at call " + std::to_string(point) + " of " + std::to_string(count);
    if (started) {
      EXPECT_TRUE(deletion.exitedWith(1) && deletion.errors.find("nothing was deleted") != std::string::npos)
          << where << ", the deletion did not refuse: " << deletion.errors;
      // Refused for the run: a file of the run's that came or went meanwhile is no user's.
      EXPECT_EQ(deletion.errors.find("which this program did not make"), std::string::npos)
          << where << ", the deletion refused for a wrong reason: " << deletion.errors;
      EXPECT_EQ(storeFiles(), asBefore) << where << ", the refused deletion changed the store";
    } else {
      EXPECT_TRUE(deletion.exitedWith(0)) << where << ", the run was refused (" << readText(said)
                                          << ") and the deletion failed: " << deletion.errors;
    }
    const Outcome checked = runWriter("check", operation(), root, {});
    EXPECT_TRUE(checked.exitedWith(0)) << where << ":\n" << checked.errors;
    EXPECT_EQ(lostOnTheOtherDisk(), "") << where;
  }
}

using FolderPutInPlace = CrashPoints;

// Beside a deletion at each of its calls (once it took what it deletes), another folder is put
// where Alpha keeps its folder: the link there re-pointed to it, or Alpha's folder moved away and
// it put in its place. The deletion ends or refuses, and the other folder keeps every file as it
// was.
TEST_P(FolderPutInPlace, TheDeletionTakesNothingOfAFolderPutAtItsPlace) {
  const long count = countCalls();
  ASSERT_GT(count, 0);
  int put = 0;
  for (long point : cutPoints(count)) {
    const Outcome deletion = runBeside("put-decoy", std::to_string(point));
    put += readText(said).rfind("put", 0) == 0 ? 1 : 0;
    const std::string where = "with a folder put in place at call " + std::to_string(point) + " of " +
                              std::to_string(count);
    EXPECT_TRUE(deletion.exitedWith(0) || deletion.exitedWith(1)) << where << ": " << deletion.errors;
    const fs::path decoy = fs::exists(base / "decoy") ? base / "decoy" : alphaFolder;
    EXPECT_EQ(filesOfDecoy(decoy), decoyBefore) << where << " (" << deletion.errors << ")";
  }
  EXPECT_GT(put, 0) << "the folder was never put in place";
}

std::string testName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = std::get<0>(info.param) + (std::get<1>(info.param) ? "_without_nameless_files" : "");
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Operations, CrashPoints,
                         ::testing::Combine(::testing::ValuesIn(kOperations), ::testing::Bool()), testName);
INSTANTIATE_TEST_SUITE_P(Operations, SecondStart,
                         ::testing::Combine(::testing::ValuesIn(kStartedBeside), ::testing::Bool()), testName);
INSTANTIATE_TEST_SUITE_P(Operations, FolderPutInPlace,
                         ::testing::Combine(::testing::ValuesIn(kFolderPutInPlace), ::testing::Bool()), testName);
INSTANTIATE_TEST_SUITE_P(Operations, RunStartingBeside,
                         ::testing::Combine(::testing::ValuesIn(kRunStartedBeside), ::testing::Bool()), testName);

}  // namespace
