// Reading a classified cluster's results back as a list shows them, sorting them, and marking
// events: the verdict that later classifications honour.
#include "analysis/runs/cluster_results_object.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

#include "analysis/base/text_utilities.h"
#include "analysis/runs/cluster_classification.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/concrete_model.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/locale.h"
#include "platform/oleaut/safe_array.h"
#include "platform/win32/folder_lock.h"
#include "tests/analysis/runs/classified_cluster_fixture.h"
#include "tests/analysis/store/port_events.h"
#include "tests/analysis/store/results_journal_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::cellsOf;
using testing::classifyTraffic;
using testing::ClusterResultsObject;
using testing::fileBytes;

// setMaxRows bounds rowCount. Zero and negative limits leave every event, 10 offers ten rows, and
// limits of 25 and 40 both give the full count.
TEST_F(ClusterResultsObject, TheRowLimitCutsTheOfferedRows) {
  struct Case {
    std::int32_t limit;
    std::int32_t rows;
  };
  for (const Case c : {Case{0, kEvents}, Case{-1, kEvents}, Case{10, 10}, Case{25, kEvents}, Case{40, kEvents}}) {
    results->setMaxRows(c.limit);
    EXPECT_EQ(results->rowCount(), c.rows) << "limit " << c.limit;
  }
  // These fetches run with the limit left at 40 by the last case. One row past the end and a
  // negative row both give a null result.
  EXPECT_TRUE(results->fetchRow(kEvents).isNull());
  EXPECT_TRUE(results->fetchRow(-1).isNull());
}

TEST_F(ClusterResultsObject, CellsShowMembershipVerdictAndColumnsWithTheirMissingForms) {
  // Cells come out as membership, verdict, the three named columns, then the mark. nosuch is no
  // column of the table, yet it still takes a cell.
  results->setColumns({L"proto", L"id", L"nosuch"}, true);
  results->setThresholds({0.1f, 0.3f, 0.5f});
  // Rows sorted by membership: each stored form gets one of the lowest memberships.
  execute(L"update [M_web] set membership=-1, orvane_TopmostVariety='Classified by Rule {no ssh}' where id=3");
  execute(L"update [M_web] set membership=0.2, orvane_TopmostVariety=NULL, orvane_TopmostSummary='' where id=4");
  execute(L"update [M_web] set membership=0.4, orvane_TopmostVariety='Reclassified Event' where id=5");
  results->releaseResults();

  std::vector<Variant> first = cellsOf(results->fetchRow(0));
  ASSERT_EQ(first.size(), 6u);
  // A negative membership shows n/a, and so does the missing column.
  EXPECT_EQ(toText(first[0]), L"n/a");
  // A rule verdict shows without the braced rule name.
  EXPECT_EQ(toText(first[1]), L"Classified by Rule ");
  EXPECT_EQ(toText(first[2]), L"tcp");
  EXPECT_EQ(toInt32(first[3]), 3);
  EXPECT_EQ(toText(first[4]), L"n/a");
  EXPECT_EQ(toText(first[5]), L"") << "a rule's verdict is no mark of the analyst";
  // With these thresholds, membership -1 gets image 0.
  EXPECT_EQ(results->imageIndex(0), 0);

  const std::vector<Variant> second = cellsOf(results->fetchRow(1));
  // A membership shows with seven decimals. A NULL variety with an empty summary shows n/a.
  EXPECT_EQ(toText(second[0]), L"0.2000000");
  EXPECT_EQ(toText(second[1]), L"n/a");
  EXPECT_EQ(results->imageIndex(1), 1);
  // Fetching row 1 took the image away from row 0.
  EXPECT_EQ(results->imageIndex(0), -1) << "only the row last fetched has its image";

  EXPECT_EQ(toText(cellsOf(results->fetchRow(2))[1]), L"Reclassified Event");
  // 0.4 lies between 0.3 and 0.5 and gets image 2.
  EXPECT_EQ(results->imageIndex(2), 2);

  // A NULL membership replaces event 3's -1.
  execute(L"update [M_web] set membership=NULL where id=3");
  results->releaseResults();
  // NULL sorts first, as Jet orders it.
  first = cellsOf(results->fetchRow(0));
  // The NULL membership cell is empty, and its row has no image.
  EXPECT_TRUE(first[0].isEmpty());
  EXPECT_EQ(results->imageIndex(0), -1);
}

// A model column's number was a float in its event, and the results keep that float's exact
// double: shown, it reads as the float's shortest text, which reads back as the same float.
TEST(ShownModelNumber, IsTheShortestTextOfTheFloatTheEventHeld) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Variant stored;
    const wchar_t* shown;
  };
  // A double that equals a float shows as that float's shortest text. A double with no such float,
  // an integer, and text all show unchanged.
  const Case cases[] = {
      {"a source's 1185.949", Variant(static_cast<double>(1185.949f)), L"1185.949"},
      {"a tenth", Variant(static_cast<double>(0.1f)), L"0.1"},
      {"a whole number", Variant(static_cast<double>(16777216.0f)), L"16777216"},
      {"negative", Variant(static_cast<double>(-612.3457f)), L"-612.3457"},
      {"no float: the double as it is", Variant(0.1), L"0.1"},
      {"no float, many digits", Variant(1185.9489746), L"1185.9489746"},
      {"an integer column's value", Variant(std::int32_t{42}), L"42"},
      {"text", Variant(L"1185.94897460938"), L"1185.94897460938"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Variant shown = shownModelNumber(c.stored);
    EXPECT_EQ(toText(shown, kLocaleEnglishUS), c.shown);
    // The round trip is checked only for double cells, the only ones a float could have come from.
    if (c.stored.vt() == VT_R8) {
      EXPECT_EQ(static_cast<float>(toDouble(shown)), static_cast<float>(c.stored.r8())) << "reads back as the float";
    }
  }
  // NaN stays a double NaN.
  EXPECT_TRUE(std::isnan(shownModelNumber(Variant(nan)).r8()));
}

TEST_F(ClusterResultsObject, SortingFollowsClicksAndRefusesWhatIsNoShownTableColumn) {
  results->setColumns({L"bytes", L"nosuch"}, true);
  // Reads one cell of every row, in list order, as a double.
  auto column = [&](std::size_t cell) {
    std::vector<double> values;
    for (std::int32_t row = 0; row < results->rowCount(); ++row)
      values.push_back(toDouble(cellsOf(results->fetchRow(row))[cell]));
    return values;
  };
  // Fresh results come sorted by membership, ascending.
  const std::vector<double> byMembership = column(0);
  EXPECT_TRUE(std::is_sorted(byMembership.begin(), byMembership.end()));

  // sortByColumn answers 0 for ascending and 1 for descending. Cell 2 is bytes here, since cells 0
  // and 1 are membership and verdict.
  EXPECT_EQ(results->sortByColumn(2), 0);
  std::vector<double> bytes = column(2);
  EXPECT_TRUE(std::is_sorted(bytes.begin(), bytes.end()));
  EXPECT_EQ(results->sortByColumn(2), 1);
  bytes = column(2);
  EXPECT_TRUE(std::is_sorted(bytes.rbegin(), bytes.rend()));
  EXPECT_EQ(results->sortByColumn(2), 0) << "a third click sorts ascending again";

  // Switching to another column starts ascending again.
  EXPECT_EQ(results->sortByColumn(0), 0);
  EXPECT_EQ(results->sortByColumn(0), 1);
  std::vector<double> memberships = column(0);
  EXPECT_TRUE(std::is_sorted(memberships.rbegin(), memberships.rend()));

  // Cells 1 (verdict), 3 (nosuch), 4 and -1 are refused with -1, and the previous order stays.
  for (const std::int32_t refused : {1, 3, 4, -1}) {
    EXPECT_EQ(results->sortByColumn(refused), -1) << "column " << refused;
    EXPECT_EQ(column(0), memberships) << "column " << refused;
  }
}

TEST_F(ClusterResultsObject, MarkingWritesRowsAndPrecedentsAndASecondMarkUpdatesThem) {
  ClusterClassificationResults::impl& object = results->openResults();
  results->fetchRow(0);
  // Remembers row 0's event so the second mark can be checked against it.
  const Variant firstId = object.field(L"orvane_EventID");
  // Marks rows 0 and 1 good at 0.95, to be used in training.
  object.markEvents({0, 1}, 0.95f, true);

  // In the table, both rows now carry the Reclassified Event verdict and the mark's membership.
  const auto marked = stored(L"select * from [M_web] where orvane_TopmostVariety='Reclassified Event'",
                             {L"membership", L"orvane_EventID"});
  ASSERT_EQ(marked.size(), 2u);
  for (const auto& row : marked) EXPECT_FLOAT_EQ(static_cast<float>(toDouble(row[0])), 0.95f);
  PrecedentSet saved;
  XmlSerializer(clusterPath(), false, false).loadPrecedents(saved);
  // One precedent per marked event, each with one literal value per model column.
  ASSERT_EQ(saved.size(), 2u);
  for (const Precedent& p : saved) {
    EXPECT_FLOAT_EQ(p.membership, 0.95f);
    EXPECT_TRUE(p.includeInTraining);
    EXPECT_EQ(p.literalValues.size(), 3u);
  }

  // The marked rows keep their place in the list: row 0 is still the first event.
  object.markEvents({0}, 0.01f, false);
  // Row 0 was marked again at 0.01 and left out of training. The list is not re-sorted by the
  // lower membership, so row 0 still holds the same event.
  results->fetchRow(0);
  EXPECT_EQ(toInt32(object.field(L"orvane_EventID")), toInt32(firstId));
  EXPECT_FLOAT_EQ(*object.membership(), 0.01f);
  saved.clear();
  XmlSerializer(clusterPath(), false, false).loadPrecedents(saved);
  ASSERT_EQ(saved.size(), 2u) << "the same event's precedent is updated, not added";
  int bad = 0;
  // Counts precedents that are under 0.5 and out of training. Only row 0's qualifies.
  for (const Precedent& p : saved) bad += p.membership < 0.5f && !p.includeInTraining ? 1 : 0;
  EXPECT_EQ(bad, 1);
}

TEST_F(ClusterResultsObject, AMarkedValueTheModelNeverSawGrowsItsStatistics) {
  // sctp is a protocol the training never saw.
  execute(L"update [M_web] set proto='sctp' where id=7");
  results->releaseResults();
  ClusterClassificationResults::impl& object = results->openResults();
  // Finds the row of source id 7 by scanning.
  std::int32_t row = 0;
  for (; row < results->rowCount(); ++row) {
    results->fetchRow(row);
    if (toInt32(object.field(L"id")) == 7) break;
  }
  object.markEvents({row}, 0.01f, true);

  XmlSerializer document(clusterPath(), false, false);
  ModelStatistics statistics;
  document.loadModelStatistics(training.settings.columns, statistics, false);
  const auto& protocols = statistics[0].dictionary;
  const auto sctp = protocols.find(Variant(L"sctp"));
  ASSERT_NE(sctp, protocols.end());
  // The mark adds sctp to the dictionary without counting it as seen.
  EXPECT_EQ(sctp->second.count, 0);
  PrecedentSet saved;
  document.loadPrecedents(saved);
  ASSERT_EQ(saved.size(), 1u);
  // The precedent's first compiled value is sctp's new dictionary index.
  EXPECT_EQ(saved.begin()->values(0)[0], static_cast<float>(sctp->second.index));
}

TEST_F(ClusterResultsObject, EveryMarkKeepsTheModelTrainedWithWhatItLearnt) {
  // Good, Bad and a severity, on events with known values and on one with a value the model
  // never saw (which grows and saves the statistics).
  execute(L"update [M_web] set proto='sctp' where id=7");
  results->releaseResults();
  ClusterClassificationResults::impl& object = results->openResults();
  LearningResults learnt;
  CompiledEventList basis;
  {
    XmlSerializer document(clusterPath(), false, false);
    ModelStatistics statistics;
    document.loadModelStatistics(training.settings.columns, statistics, false);
    document.loadBasisEventsList(statistics, learnt, basis);
  }
  // The marks cover good, bad and severity. Event 7 is marked twice and carries the unseen sctp.
  // Every mark must leave the basis and weights as they were loaded above.
  const struct {
    std::int32_t id;
    float membership;
  } marks[] = {{3, 0.95f}, {5, 0.01f}, {7, 0.01f}, {7, 0.3f}, {9, 0.45f}};
  for (const auto& mark : marks) {
    SCOPED_TRACE(mark.id);
    std::int32_t row = 0;
    for (; row < results->rowCount(); ++row) {
      results->fetchRow(row);
      if (toInt32(object.field(L"id")) == mark.id) break;
    }
    object.markEvents({row}, mark.membership, true);
    XmlSerializer document(clusterPath(), false, false);
    ASSERT_TRUE(document.hasLearningResults());
    ModelStatistics statistics;
    document.loadModelStatistics(training.settings.columns, statistics, false);
    LearningResults loaded;
    CompiledEventList loadedBasis;
    document.loadBasisEventsList(statistics, loaded, loadedBasis);
    // After each mark, the saved basis size and weights equal those loaded before any mark.
    EXPECT_EQ(loadedBasis.size(), basis.size());
    EXPECT_EQ(loaded.weights, learnt.weights);
  }
  // The next classification still rates every event with the trained model.
  results->releaseResults();
  classify(kEvents);
  // A negative membership means an unrated event, and none is left after the next run.
  EXPECT_EQ(stored(L"select * from [M_web] where membership < 0", {L"id"}).size(), 0u);
}

// The cluster's training dropped after its events were classified: marks have no statistics
// of the model to compile against.
struct UntrainedClusterResults : ClusterResultsObject {
  // The results come from a trained run. The training is removed and committed afterwards, and the
  // results are released so they reopen untrained.
  void SetUp() override {
    ClusterResultsObject::SetUp();
    serializer->clearLearningResults();
    serializer->commit();
    results->releaseResults();
  }
  void markEvent(std::int32_t id, float membership) {
    ClusterClassificationResults::impl& object = results->openResults();
    for (std::int32_t row = 0; row < results->rowCount(); ++row) {
      results->fetchRow(row);
      // Marks the first row with the id and returns.
      if (toInt32(object.field(L"id")) == id) return object.markEvents({row}, membership, true);
    }
    FAIL() << "no event " << id;
  }
};

TEST_F(UntrainedClusterResults, EachMarkStaysOnItsOwnEventAndTheNextRunRatesOnlyThose) {
  ASSERT_FALSE(results->openResults().trained());
  // Two events that differ only in their discrete values.
  execute(L"update [M_web] set bytes=700 where id in (1, 2)");
  // Events 1 and 2 now share their bytes value, so only their discrete values tell them apart.
  markEvent(1, 0.01f);
  markEvent(2, 0.95f);
  PrecedentSet saved;
  XmlSerializer(clusterPath(), false, false).loadPrecedents(saved);
  // Each mark gets its own precedent, even though the continuous values match.
  ASSERT_EQ(saved.size(), 2u) << "two events, two precedents";
  std::vector<std::wstring> protocols;
  // %f writes six decimals, e.g. 0.01f as 0.010000.
  for (const Precedent& p : saved) protocols.push_back(toText(p.literalValues.at(0)) + L" " + formatString(L"%f", static_cast<double>(p.membership)));
  std::sort(protocols.begin(), protocols.end());
  // Event 1 is tcp with the bad mark, and event 2 is udp with the good one.
  EXPECT_EQ(protocols, (std::vector<std::wstring>{L"tcp 0.010000", L"udp 0.950000"}));

  // Marks of events as the source holds them, then a run of the untrained cluster.
  markEvent(4, 0.3f);
  // Events 4 and 8 are marked with their values unchanged, unlike events 1 and 2, whose bytes were
  // rewritten.
  markEvent(8, 0.45f);
  results->releaseResults();
  const ClusterSettings settings = loadClusterSettings(*serializer);
  PrecedentSet precedents;
  serializer->loadPrecedents(precedents);
  auto source = trafficSource(kEvents, 2);
  FieldDescriptors fields;
  source->fieldDescriptors(fields);
  ClusterClassificationOptions options;
  options.precedents = &precedents;
  // The run gets the saved precedents but no trained model.
  const RawColumnSet raw = classificationStoreColumns(fields, settings.columns, options);
  orvane::ClusterClassification run;
  {
    auto store = results->createEventStore(&raw, fields, false);
    run = classifyCluster(*source, settings, nullptr, *store, options);
  }
  // Every source event is classified, but only two are rated. These are 4 and 8, whose marks match
  // the events as the source gives them. Events 1 and 2 differ in bytes from what the source
  // holds.
  EXPECT_EQ(run.classified, kEvents);
  EXPECT_EQ(run.rated, 2);
  // Rated events have a membership of zero or more, and each takes its mark's membership.
  const auto rated = stored(L"select * from [M_web] where membership >= 0 order by id", {L"id", L"membership"});
  ASSERT_EQ(rated.size(), 2u);
  EXPECT_EQ(toInt32(rated[0][0]), 4);
  EXPECT_FLOAT_EQ(static_cast<float>(toDouble(rated[0][1])), 0.3f);
  EXPECT_EQ(toInt32(rated[1][0]), 8);
  EXPECT_FLOAT_EQ(static_cast<float>(toDouble(rated[1][1])), 0.45f);
}

TEST_F(ClusterResultsObject, AMarkThatCannotBeSavedChangesNothing) {
  ClusterClassificationResults::impl& object = results->openResults();
  // Keeps the database bytes to compare against after the failed mark.
  const std::string database = fileBytes(toUtf8(results->databasePath()));
  // The model's file cannot be replaced: a folder stands where it was written.
  fs::remove(folder / "cluster.xml");
  // A folder where cluster.xml used to be makes writing the model file fail.
  fs::create_directories(folder / "cluster.xml" / "in-the-way");

  // The failed save throws out of markEvents and leaves the in-memory precedents, the table and
  // the database file as they were.
  EXPECT_ANY_THROW(object.markEvents({0, 1}, 0.95f, true));
  EXPECT_TRUE(object.precedents().empty());
  EXPECT_TRUE(stored(L"select * from [M_web] where orvane_TopmostVariety='Reclassified Event'", {L"id"}).empty());
  results->releaseResults();
  EXPECT_EQ(fileBytes(toUtf8(results->databasePath())), database);
}

// Another process's run puts new results over the file a view has open: the view shows them at
// its next use, and never writes through its connection to the file that was replaced (where
// its journal would lie beside the new results).
TEST_F(ClusterResultsObject, AViewWhoseResultsARunReplacedShowsTheNewOnesAndNeverWritesTheOldFile) {
  // Held across the replacement, so later calls on it run against the old connection.
  ClusterClassificationResults::impl& stale = results->openResults();
  ASSERT_EQ(results->rowCount(), kEvents);
  const fs::path database = toUtf8(results->databasePath());
  // Another writer puts a 40-event result set at the same path.
  testing::publishPortResults(database, 40);
  // The stale object throws instead of sorting the replaced file.
  EXPECT_THROW(stale.sortBy(L"membership", true), ComError);
  // Through results, the next use reopens and sees the 40 new rows.
  EXPECT_EQ(results->rowCount(), 40);
  EXPECT_EQ(results->sortByColumn(0), 0);
  // With no journal next to the new file, the view wrote nothing through the old connection.
  EXPECT_FALSE(fs::exists(database.string() + "-journal"));
  results->releaseResults();
  EXPECT_EQ(testing::resultsProblem(database, 40), "");
}

// A run publishing into the report's folder holds its lock exclusively: every reading of an open
// view waits for it, so none reads through a connection to the file being replaced.
TEST_F(ClusterResultsObject, EveryReadingOfAnOpenViewWaitsWhileARunPublishes) {
  results->setColumns({L"port"}, false);
  ASSERT_EQ(results->rowCount(), kEvents);
  std::wstring title, text;
  const std::pair<const char*, std::function<void()>> readings[] = {
      {"rowCount", [&] { results->rowCount(); }},
      {"fetchRow", [&] { results->fetchRow(3); }},
      {"tipStrings", [&] { results->tipStrings(4, title, text); }},
      {"sortByColumn", [&] { results->sortByColumn(1); }},
      {"findings", [&] { results->findings(); }},
  };
  for (const auto& [what, read] : readings) {
    SCOPED_TRACE(what);
    std::optional<FolderLock> publishing;
    // Takes the report folder's lock exclusively, as a publishing run does.
    publishing.emplace(fs::path(toUtf8(results->databasePath())).parent_path().wstring(), FolderLock::Mode::Exclusive);
    std::atomic<bool> done{false};
    std::thread view([&] {
      read();
      done = true;
    });
    // After 50 ms the reading must still be blocked. A reading that took no lock would usually be
    // done by then.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done) << "read while the results were being replaced";
    // Releasing the lock lets the reading finish.
    publishing.reset();
    view.join();
    EXPECT_TRUE(done);
  }
}

// A process that writes the cluster's results in place (as the automation module's target does)
// and is killed after its first commit leaves the aspects index, made with the tables. Results
// of an older run killed so lack it (it was built at the run's end): opening them builds the
// index and says so, once.
TEST_F(ClusterResultsObject, OpeningResultsOfAKilledRunBuildsTheirAspectsIndexAndSaysSo) {
  results->releaseResults();
  const std::wstring path = results->databasePath();
  // The child writes results the way an in-place writer does, and the parent kills it mid-run.
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    try {
      const testing::PortEvents events;
      ClassifiedEventsInJetDB store({.databasePath = path, .mainTable = results->mainTable(), .columns = events.columns,
                                     .omitRows = true, .sourceFields = events.fields});
      // kCommitInterval plus 300 events, so the first commit lands and the 300 after it stay
      // uncommitted.
      for (std::int32_t i = 0; i < ClassifiedEventsInJetDB::kCommitInterval + 300; ++i)
        events.add(store, static_cast<float>(i));
      for (;;) ::pause();  // killed here, the store still open
    } catch (...) {
      ::_exit(1);
    }
  }
  auto committed = [&] {
    try {
      return toInt32(stored(L"select count(*) as n from [M_web]", {L"n"}).at(0).at(0));
    } catch (const ComError&) {
      return 0;  // the writer holds the file
    }
  };
  // Polls for up to 60 seconds for the first commit to show.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (committed() < ClassifiedEventsInJetDB::kCommitInterval && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ::kill(writer, SIGKILL);
  int status = 0;
  ::waitpid(writer, &status, 0);
  // A normal exit, such as the catch's _exit(1), would fail this check.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended before it was killed";
  const std::wstring aspectsIndex =
      L"select name from sqlite_master where type = 'index' and name = 'idx_M_web_Aspects'";
  ASSERT_EQ(stored(aspectsIndex, {L"name"}).size(), 1u) << "made with the tables";
  // Without the index, the results look like an older run's.
  execute(L"drop index [idx_M_web_Aspects]");  // as an older run's cut results are
  ASSERT_TRUE(stored(aspectsIndex, {L"name"}).empty());

  ClusterClassificationResults::impl& opened = results->openResults();
  // Opening rebuilds the index and reports one repair that names the database path.
  ASSERT_EQ(opened.repairs().size(), 1u);
  EXPECT_NE(opened.repairs()[0].find(path), std::wstring::npos);
  // Only the first commit's events are there.
  EXPECT_EQ(opened.eventCount(), ClassifiedEventsInJetDB::kCommitInterval);
  EXPECT_EQ(stored(aspectsIndex, {L"name"}).size(), 1u);
  EXPECT_EQ(toInt32(stored(L"select count(*) as n from [M_web_Aspects] where orvane_EventID > 0", {L"n"}).at(0).at(0)),
            ClassifiedEventsInJetDB::kCommitInterval);
  results->releaseResults();
  // A second open finds the index in place and reports no repair.
  EXPECT_TRUE(results->openResults().repairs().empty());
}

TEST_F(ClusterResultsObject, ResultsStoredUnderAnEarlierNameOfTheClusterAreReadAndMarkedThenReplacedUnderItsName) {
  results->releaseResults();
  // The same cluster (GUID and model) after its family was renamed, as the next start names it.
  const ConcreteModel renamed(L"edge", L"g-web", nullptr, nullptr, serializer);
  ClusterClassificationResults again(*report, renamed, training.settings.columns, true);
  // Before any read, the table name follows the new name.
  EXPECT_EQ(again.mainTable(), L"M_edge");
  ASSERT_EQ(again.rowCount(), kEvents);
  // Reading finds the results under M_web and switches to that table.
  EXPECT_EQ(again.mainTable(), L"M_web") << "read under the name they were stored under";
  EXPECT_EQ(again.sortByColumn(0), 0);
  // The mark writes into the old table.
  again.openResults().markEvents({0}, 0.95f, true);
  EXPECT_EQ(toInt32(stored(L"select count(*) as n from [M_web] where orvane_TopmostVariety='Reclassified Event'",
                           {L"n"}).at(0).at(0)),
            1);

  // A new run writes 10 events under M_edge and drops M_web.
  classifyTraffic(again, *serializer, 10);
  EXPECT_EQ(again.mainTable(), L"M_edge") << "a new run writes under the rule's name";
  EXPECT_EQ(again.rowCount(), 10);
  EXPECT_TRUE(stored(L"select name from sqlite_master where name = 'M_web'", {L"name"}).empty());
}

struct ClusterNamedLikeAPath : ClusterResultsObject {
  // A name made of dots and a path separator.
  std::wstring clusterName() const override { return L"../x"; }
};

TEST_F(ClusterNamedLikeAPath, ItsTableIsQuotedAndItsDatabaseStaysInTheReportFolder) {
  // The table name keeps the cluster name verbatim, and the database still lies in the report
  // folder.
  EXPECT_EQ(results->mainTable(), L"M_../x");
  EXPECT_EQ(fs::path(toUtf8(results->databasePath())).parent_path(), folder / "report");
  EXPECT_EQ(results->rowCount(), kEvents);
  // Sorting and marking both work with this name, so the table name is quoted wherever the SQL
  // uses it.
  EXPECT_EQ(results->sortByColumn(0), 0);
  results->openResults().markEvents({0}, 0.95f, true);
  results->fetchRow(0);
  EXPECT_FLOAT_EQ(*results->openResults().membership(), 0.95f);
}

}  // namespace
}  // namespace orvane
