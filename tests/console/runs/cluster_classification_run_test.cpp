// The console's classification of one cluster of a report, without a window.
#include "console/runs/cluster_classification_run.h"

#include <gtest/gtest.h>

#include "analysis/runs/cluster_classification_results.h"
#include "analysis/runs/cluster_results_object.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/settings_paths.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"
#include "tests/analysis/store/results_database_query.h"
#include "tests/console/runs/cluster_results_fixture.h"
#include "tests/console/runs/schema_stubs.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::RecordingNotificator;

// Fixture over a report whose clusters SetUp trains with 300 events, which is why the tests below
// expect 300 classified or stored rows. Each test builds its runs through classificationOf, so
// every run binds schemas through the stubs declared at the end.
struct ReportClassification : testing::TrainedReport {
  void SetUp() override { trainClusters(300); }
  // Schemas the stubs bind, untrained unless named "trained".
  void addSchemas(const std::vector<std::wstring>& names) {
    // Keys take the form "script:" plus the script's path; each script file holds only an empty
    // component, since the bound schema's behaviour comes from bindSchema below and not from the
    // file.
    CustomSchemaMap schemas;
    for (const std::wstring& name : names) {
      const fs::path script = fs::path(toUtf8(getModelsFolder())) / (toUtf8(name) + ".wsc");
      writeFile(script, "<component/>");
      schemas[L"script:" + fromUtf8(script.string())] = {};
    }
    // Saved and then committed before any run is built, so that a run built afterwards reads these
    // schemas from the report's configuration.
    family->configuration().document()->saveCustomSchemas(getModelsFolder(), schemas);
    family->configuration().document()->commit();
  }
  // Builds a run over the fixture's report and model, replacing its schema services so that each
  // schema's answers follow from its file name. For example, "trained-broken" answers trained and
  // fails classify, "s1" answers untrained, and "trained-noting" returns a note from classify.
  ClusterClassificationRun classificationOf(RecordingNotificator& notificator) {
    ClusterClassificationRun run{*report, *model, notificator};
    // A factory rather than a value: the services are built from the stubs each time the run asks
    // for them, and bindSchema is swapped in afterwards.
    run.schemaServices = [this] {
      SchemaServices services = stubs.services();
      services.bindSchema = [this](const ScriptObjectSettings& settings) {
        auto schema = makeCom<testing::RecordingObject>(L"schema", stubs.log);
        // The stem of the display name, so ".../trained-noting.wsc" gives "trained-noting"; the
        // answers below are keyed on that stem.
        const std::wstring name = fs::path(settings.displayName).stem().wstring();
        schema->answers[L"name"] = Variant(name);
        schema->answers[L"description"] = Variant(L"about " + name);
        // rfind at position 0 is a prefix test, so "trained-broken" is trained, while a bare
        // "broken" is not.
        schema->answers[L"trained"] = Variant::fromBool(name.rfind(L"trained", 0) == 0);
        // Marking classify as failing makes the recording object fail that call, which the failure
        // test expects to see reported as "classify refused".
        if (name.find(L"broken") != std::wstring::npos) schema->failing.insert(L"classify");
        if (name.find(L"noting") != std::wstring::npos)
          schema->answers[L"classify"] = Variant(L"note of " + name);
        return ComPtr<Dispatch>(schema);
      };
      return services;
    };
    return run;
  }
  // What the results keep and show of the event whose bytes value is `bytes`.
  struct EventInResults {
    // A count of matching rows rather than a flag, so a test can require the event to appear
    // exactly once.
    int found = 0;
    // Stays at -1 when no row matches or the matching row has no membership.
    float membership = -1.0f;
    std::wstring storedVerdict;  // "NULL" when the row has none
    std::wstring storedSummary;
    std::wstring tip;
  };
  // Walks every row, fetching each before reading its fields through the results' impl, and
  // compares the bytes column as a number. If several rows match, the fields of the last one win,
  // while found counts all of them.
  EventInResults eventInResults(ClusterClassificationResults& results, const Variant& bytes) {
    EventInResults event;
    ClusterClassificationResults::impl& rows = results.openResults();
    for (std::int32_t row = 0; row < results.rowCount(); ++row) {
      results.fetchRow(row);
      // Comparing as doubles matches the event by value even when the two Variants hold different
      // numeric types.
      if (toDouble(rows.field(L"bytes")) != toDouble(bytes)) continue;
      ++event.found;
      event.membership = rows.membership().value_or(-1.0f);
      const Variant verdict = rows.field(L"orvane_TopmostVariety");
      // An empty or null verdict becomes the text "NULL", so a missing verdict fails an equality
      // check instead of comparing equal to an empty string.
      event.storedVerdict = verdict.isEmptyOrNull() ? L"NULL" : toText(verdict);
      event.storedSummary = toText(rows.field(L"orvane_TopmostSummary"));
      std::wstring title;
      // Only the tip body is kept; the title is filled in and then thrown away.
      results.tipStrings(row, title, event.tip);
    }
    return event;
  }
  // Loads the stored settings, changes only topmostMode, and saves them back, so the rest of the
  // report's classification settings stay as they were.
  void setTopmostMode(std::int32_t mode) {
    ClassificationSettings settings;
    family->configuration().loadClassificationSettings(settings, *report, model);
    settings.topmostMode = mode;
    family->configuration().saveClassificationSettings(settings, *report, model);
  }
  // Counts rows by querying the database file directly, not through the results object, so it also
  // sees rows deleted outside that object.
  std::size_t storedRows(const ClusterClassificationResults& results) const {
    return testing::queryResults(results.databasePath(), L"select * from [" + results.mainTable() + L"]",
                                 {L"membership"})
        .size();
  }

  testing::Stubs stubs;
};

TEST_F(ReportClassification, ClassifiesTheClusterIntoItsDatabaseInTheReportFolder) {
  RecordingNotificator notificator;
  // The notificator is given no stop and no answer here, so the run goes from start to end.
  const ClusterClassificationRunResult result = runClassificationWorker(classificationOf(notificator));
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(result.classified, 300);
  ASSERT_TRUE(result.results);
  EXPECT_TRUE(result.results->hasResults());
  // The results database must sit directly in the report's folder.
  EXPECT_EQ(fs::path(toUtf8(result.results->databasePath())).parent_path(), fs::path(toUtf8(report->folderPath())));
  EXPECT_EQ(storedRows(*result.results), 300u);
  // The exact lines, in order; a new or reordered progress line fails this test.
  EXPECT_EQ(notificator.lines, (std::vector<std::wstring>{L"Start classification",
                                                           L"Please wait while Orvane is processing the data.",
                                                           L"If size of the data is large - it may take minutes or hours to finish.",
                                                           L"Reading and classifying the events",
                                                           L"Model " + model->displayName() + L" : Analysis Completed",
                                                           L"End classification"}));
  // The finish notice comes exactly once.
  EXPECT_EQ(notificator.finished, 1);
}

// Two untrained schemas, and the answer to the one question asked after the clusters decides the
// outcome: continue skips both schemas, while stop ends the schemas before s2 is skipped, yet the
// model's analysis still completes and results exist.
TEST_F(ReportClassification, UntrainedSchemasAreAskedAboutOnceAndSkippedOrStopTheSchemas) {
  addSchemas({L"s1", L"s2"});
  {
    SCOPED_TRACE("continue");
    RecordingNotificator notificator(0, kContinueWithTrainedSchemas);
    const auto result = runClassificationWorker(classificationOf(notificator));
    EXPECT_EQ(notificator.questionsAfterClusters.size(), 1u);
    EXPECT_TRUE(notificator.has(L"Skip Schema s1"));
    EXPECT_TRUE(notificator.has(L"Skip Schema s2"));
    EXPECT_TRUE(notificator.has(L"Model " + model->displayName() + L" : Analysis Completed"));
    EXPECT_EQ(result.classified, 300);
  }
  {
    SCOPED_TRACE("stop");
    RecordingNotificator notificator(0, kStopClassification);
    const auto result = runClassificationWorker(classificationOf(notificator));
    EXPECT_EQ(notificator.questionsAfterClusters.size(), 1u);
    EXPECT_TRUE(notificator.has(L"Stopping classification "));
    EXPECT_FALSE(notificator.has(L"Skip Schema s2"));
    EXPECT_TRUE(notificator.has(L"Model " + model->displayName() + L" : Analysis Completed"));
    ASSERT_TRUE(result.results);
  }
}

// The stop lines must say how many events the results keep. A stop that cuts a running schema
// keeps every classified event, while a stop that cuts nothing counts as a complete run.
TEST_F(ReportClassification, AStopSaysHowManyEventsTheResultsKeep) {
  // The schema's classify ends with an error, as one the stop reaches does (a schema that ends
  // whole whatever the stop cut nothing: the run is complete).
  addSchemas({L"trained-broken"});
  const std::wstring stoppedLine = L"Model " + model->displayName() + L" : Stopped";
  // Returns the first line that starts with the model's stopped line, or an empty string when
  // there is none.
  const auto stopLine = [&](const RecordingNotificator& notificator) {
    for (const std::wstring& line : notificator.lines)
      if (line.rfind(stoppedLine, 0) == 0) return line;
    return std::wstring();
  };
  // Counts rows in the cluster database found from the report folder and the model, so it works
  // even when a run returns no results object.
  const auto keptRows = [&] {
    return testing::queryResults(clusterDatabasePath(report->folderPath(), *model),
                                 L"select count(*) as n from [" + clusterMainTableName(*model) + L"]", {L"n"});
  };
  {
    SCOPED_TRACE("stopped while the schema classifies: every event classified is kept");
    RecordingNotificator notificator;
    // Asks for the stop as soon as the log shows one classify call, which here is the failing
    // schema's.
    notificator.stopWhen = [this] {
      return std::count(stubs.log->begin(), stubs.log->end(), L"schema.classify") > 0;
    };
    const auto result = runClassificationWorker(classificationOf(notificator));
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(stopLine(notificator), stoppedLine + L"; the results keep the 300 events classified before the stop");
    EXPECT_EQ(toInt32(keptRows().at(0).at(0)), 300);
  }
  {
    SCOPED_TRACE("stopped while a schema classifies that ends whole: nothing was cut, the run is complete");
    // With a second schema, the stop comes only at the second classify call. The expected outcome
    // is an unstopped run with no stop line and whole results.
    addSchemas({L"trained"});
    RecordingNotificator notificator;
    notificator.stopWhen = [this] {
      return std::count(stubs.log->begin(), stubs.log->end(), L"schema.classify") > 1;
    };
    const auto result = runClassificationWorker(classificationOf(notificator));
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(stopLine(notificator), L"");
    EXPECT_TRUE(notificator.has(L"Model " + model->displayName() + L" : Analysis Completed"));
    EXPECT_EQ(toInt32(keptRows().at(0).at(0)), 300);
    ASSERT_TRUE(result.results);
    EXPECT_FALSE(result.results->runNotes().stopped) << "whole results say nothing of a stop";
  }
  // A stop that kept no event replaces no results: those of the run before stay as they were,
  // and the lines name no analysis schema, as nothing of the run is kept.
  const std::wstring unchanged =
      L" before any event was classified: nothing of this Analyze is kept, and the results are as they were";
  {
    SCOPED_TRACE("stopped at the first check, while the source opens: the results stay as they were");
    // The trace calls this the first check, and the source is still opening at that point.
    RecordingNotificator notificator(1);
    const auto result = runClassificationWorker(classificationOf(notificator));
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(stopLine(notificator), stoppedLine + unchanged);
    EXPECT_EQ(notificator.lines.back(), stoppedLine + unchanged);
    // Still 300, the rows left by an earlier run in this test, since this stop must not replace
    // them.
    EXPECT_EQ(toInt32(keptRows().at(0).at(0)), 300);
  }
  {
    SCOPED_TRACE("stopped once the results file is made, before the first event is classified");
    RecordingNotificator notificator;
    // The stop comes once the reading line has been posted, after the results file is made but
    // before any event is classified.
    notificator.stopWhen = [&notificator] { return notificator.has(L"Reading and classifying the events"); };
    const auto result = runClassificationWorker(classificationOf(notificator));
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(stopLine(notificator), stoppedLine + unchanged);
    EXPECT_EQ(notificator.lines.back(), stoppedLine + unchanged);
    EXPECT_EQ(toInt32(keptRows().at(0).at(0)), 300);
  }
}

// A source that holds no event (a CSV with its header alone, an empty one, one of blank lines,
// an empty W3C log or one without #Fields; a log whose every line is damaged reads as one)
// fails the run, which says so, runs no analysis and leaves the results as they were.
TEST_F(ReportClassification, ASourceWithoutEventsFailsAndLeavesTheResultsAsTheyWere) {
  addSchemas({L"trained"});
  // A first run with a trained schema gives the baseline: the database's bytes and how many
  // classify calls the schema has had.
  RecordingNotificator first;
  const auto previous = runClassificationWorker(classificationOf(first));
  ASSERT_TRUE(previous.results);
  // The results are released before the database file is read into the byte snapshot that every
  // later empty-source run must leave unchanged.
  previous.results->releaseResults();
  const fs::path database = fs::path(toUtf8(previous.results->databasePath()));
  const std::string before = readFile(database);
  const std::size_t schemaRuns = std::count(stubs.log->begin(), stubs.log->end(), L"schema.classify");

  for (const testing::SourceWithoutEvents& source : testing::kSourcesWithoutEvents) {
    SCOPED_TRACE(source.name);
    // Replaces the data under root/"data" with this source, which holds no event.
    testing::useSourceWithoutEvents(*family, root / "data", source);
    RecordingNotificator empty;
    const auto result = runClassificationWorker(classificationOf(empty));
    EXPECT_FALSE(result.stopped);
    EXPECT_FALSE(result.results);
    EXPECT_EQ(result.classified, 0);
    EXPECT_TRUE(empty.has(L"Model " + model->displayName() +
                          L" : Process failed. No data found. The results are as they were."))
        << toUtf8(empty.lines.back());
    // An unchanged classify count shows that no analysis ran over the empty source.
    EXPECT_EQ(std::count(stubs.log->begin(), stubs.log->end(), L"schema.classify"), schemaRuns)
        << "no analysis runs over no events";
    // The check is byte for byte, so even a rewrite that left the same rows would fail it.
    EXPECT_TRUE(readFile(database) == before) << "the results changed";
    // No file or folder with "unfinished" in its path may be left in the report folder.
    for (const fs::directory_entry& entry : fs::directory_iterator(toUtf8(report->folderPath())))
      EXPECT_EQ(entry.path().string().find("unfinished"), std::string::npos) << entry.path();
  }
}

TEST_F(ReportClassification, ATrainedSchemaClassifiesThroughTheLentStoreAndExhaustiveSearchSummarisesAfterIt) {
  addSchemas({L"trained"});
  ClassificationSettings settings;
  family->configuration().loadClassificationSettings(settings, *report, model);
  // With exhaustive search on and maxEvents at 5, the results must hold exactly 5 rows, and the
  // trained schema classifies once and is never questioned.
  settings.useExhaustiveSearch = true;
  settings.maxEvents = 5;
  family->configuration().saveClassificationSettings(settings, *report, model);
  RecordingNotificator notificator;
  const auto result = runClassificationWorker(classificationOf(notificator));
  EXPECT_EQ(std::count(stubs.log->begin(), stubs.log->end(), L"schema.classify"), 1);
  EXPECT_TRUE(notificator.questionsAfterClusters.empty());
  // On failure, the last notificator line is printed to show why.
  ASSERT_TRUE(result.results) << (notificator.lines.empty() ? L"" : notificator.lines.back());
  EXPECT_EQ(storedRows(*result.results), 5u);
}

TEST_F(ReportClassification, AFailingSchemaIsNamedWithItsReasonAndASchemaNoteIsListed) {
  // Three trained schemas: one fails classify, one returns a note, and one does neither. Each must
  // still be asked to classify, for 3 calls in all.
  addSchemas({L"trained-broken", L"trained-noting", L"trained-quiet"});
  RecordingNotificator notificator;
  const auto result = runClassificationWorker(classificationOf(notificator));
  ASSERT_TRUE(result.results) << "a schema's failure does not end the run";
  EXPECT_TRUE(notificator.has(L"Analysis schema trained-broken: classify refused")) << toUtf8(notificator.lines.back());
  EXPECT_TRUE(notificator.has(L"note of trained-noting"));
  EXPECT_EQ(std::count(stubs.log->begin(), stubs.log->end(), L"schema.classify"), 3);
  // The results lack that analysis: the run is no completed one, and its last line says why.
  EXPECT_FALSE(notificator.has(L"Model " + model->displayName() + L" : Analysis Completed"));
  // Exactly one failure is recorded, from the broken schema, and the model's final line repeats it
  // word for word.
  ASSERT_EQ(result.schemaFailures.size(), 1u);
  // rfind at 0 checks that the failure text starts with "Analysis schema ".
  EXPECT_EQ(result.schemaFailures[0].rfind(L"Analysis schema ", 0), 0u) << toUtf8(result.schemaFailures[0]);
  EXPECT_NE(result.schemaFailures[0].find(L" failed: classify refused"), std::wstring::npos)
      << toUtf8(result.schemaFailures[0]);
  EXPECT_TRUE(notificator.has(L"Model " + model->displayName() + L" : " + result.schemaFailures[0]));
}

TEST_F(ReportClassification, AnUntrainedClusterThatRatesNoEventSaysSoAndOneMarkMakesItComplete) {
  // With training reset, the run still lists all 300 events but rates none, and says so instead of
  // saying it completed.
  model->resetTraining();
  RecordingNotificator first;
  ClusterClassificationRunResult result = runClassificationWorker(classificationOf(first));
  ASSERT_TRUE(result.results);
  EXPECT_EQ(result.classified, 300) << "every event is listed, as n/a";
  const std::wstring modelLine = L"Model " + model->displayName() + L" : ";
  EXPECT_TRUE(first.has(modelLine + L"Process failed. No event was rated: the cluster is not trained."));
  EXPECT_FALSE(first.has(modelLine + L"Analysis Completed"));

  // Marking the event in row 0 at 0.01 and releasing the results is enough for the next run to
  // rate that one event and report completion.
  result.results->openResults().markEvents({0}, 0.01f, true);
  result.results->releaseResults();
  RecordingNotificator second;
  result = runClassificationWorker(classificationOf(second));
  EXPECT_TRUE(second.has(modelLine + L"Analysis Completed")) << "the marked event is rated";
}

TEST_F(ReportClassification, AMissingSourceEndsWithAClassificationFailedLine) {
  // Removing the data folder makes the source missing. The run must return no results, its last
  // line must be a classification-failed line, and the finish notice must still come once.
  fs::remove_all(root / "data");
  RecordingNotificator notificator;
  const auto result = runClassificationWorker(classificationOf(notificator));
  EXPECT_FALSE(result.results);
  ASSERT_FALSE(notificator.lines.empty());
  EXPECT_EQ(notificator.lines.back().rfind(L"Classification failed: ", 0), 0u);
  EXPECT_EQ(notificator.finished, 1);
}

// A failing run must leave the previous results as they were and leave no "unfinished" file or
// folder in the report folder.
TEST_F(ReportClassification, ARunThatFailsLeavesThePreviousResultsAsTheyWere) {
  RecordingNotificator first;
  const auto previous = runClassificationWorker(classificationOf(first));
  ASSERT_TRUE(previous.results);
  const std::wstring database = previous.results->databasePath();
  previous.results->releaseResults();
  // The previous results, told apart from any new run's.
  {
    // Deleting every port-53 row through a direct Jet connection gives the previous results a row
    // count that no fresh run would produce.
    auto connection = makeCom<ado::Connection>();
    connection->open(ado::makeJetConnectionString(database));
    connection->execute(L"delete from [" + previous.results->mainTable() + L"] where port = 53");
  }
  const std::size_t kept = storedRows(*previous.results);
  // Checks that the delete removed something; otherwise the later equality check could not tell
  // the old results from new ones.
  ASSERT_LT(kept, 300u);

  // A schema whose "trained" fails ends the run after its events are written.
  addSchemas({L"broken"});
  RecordingNotificator failing;
  ClusterClassificationRun run = classificationOf(failing);
  // Replaces the services set by classificationOf, so every bound schema fails its "trained" call
  // whatever its name.
  run.schemaServices = [this] {
    SchemaServices services = stubs.services();
    services.bindSchema = [this](const ScriptObjectSettings&) {
      auto schema = makeCom<testing::RecordingObject>(L"schema", stubs.log);
      schema->failing.insert(L"trained");
      return ComPtr<Dispatch>(schema);
    };
    return services;
  };
  const auto result = runClassificationWorker(run);
  EXPECT_FALSE(result.results);
  ASSERT_FALSE(failing.lines.empty());
  EXPECT_EQ(failing.lines.back().rfind(L"Classification failed: ", 0), 0u);
  // The row count with the port-53 rows gone shows that the old table was not replaced.
  EXPECT_EQ(storedRows(*previous.results), kept);
  for (const fs::directory_entry& entry : fs::directory_iterator(toUtf8(report->folderPath())))
    EXPECT_EQ(entry.path().string().find("unfinished"), std::string::npos) << entry.path();
}

// The analyst's road: classify, mark an event in the results, classify again.
TEST_F(ReportClassification, AMarkedEventKeepsItsNewMembershipInTheNextRun) {
  RecordingNotificator first;
  ClusterClassificationRunResult result = runClassificationWorker(classificationOf(first));
  ASSERT_TRUE(result.results);
  ClusterClassificationResults& results = *result.results;
  ASSERT_EQ(results.rowCount(), 300);
  results.fetchRow(0);
  // Row 0's bytes value identifies this event across later runs, and its membership before the
  // mark is kept for comparison.
  const Variant leastTypical = results.openResults().field(L"bytes");
  const float before = *results.openResults().membership();
  results.openResults().markEvents({0}, 0.95f, true);
  std::wstring title;
  std::wstring tip;
  results.tipStrings(0, title, tip);
  // The tip changes at once in the view that made the mark, before any new run.
  EXPECT_EQ(tip, L"Reclassified Event") << "in the view that marked it";

  RecordingNotificator second;
  result = runClassificationWorker(classificationOf(second));
  ASSERT_TRUE(result.results);
  const auto rows = testing::queryResults(result.results->databasePath(),
                                          L"select * from [" + result.results->mainTable() + L"] order by membership",
                                          {L"bytes", L"membership"});
  ASSERT_EQ(rows.size(), 300u);
  int found = 0;
  for (const auto& row : rows) {
    if (toDouble(row[0]) != toDouble(leastTypical)) continue;
    ++found;
    // The marked membership, 0.95, must be stored as is by the next run.
    EXPECT_FLOAT_EQ(static_cast<float>(toDouble(row[1])), 0.95f);
  }
  EXPECT_EQ(found, 1);
  // The stored 0.95 is higher than the event's first membership, so the mark raised it.
  EXPECT_LT(before, 0.95f);
  // With the rows ordered by membership, the event is no longer the first row.
  EXPECT_NE(toDouble(rows.front()[0]), toDouble(leastTypical)) << "the event left the least typical place";

  // The report's default leaves principal variables out of the results (the list shows no verdict
  // column), but the stored row still names the precedent that decided it, with principal
  // variables included or not: the list's Mark column and the Export read the mark there through
  // every later run. The event's tip, which explains it again, names the precedent too.
  const struct {
    std::int32_t topmostMode;
    const wchar_t* storedVerdict;
  } modes[] = {{0x101, L"Reclassified Event"}, {0x001, L"Reclassified Event"}, {0x002, L"Reclassified Event"}};
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.topmostMode);
    setTopmostMode(mode.topmostMode);
    RecordingNotificator again;
    result = runClassificationWorker(classificationOf(again));
    ASSERT_TRUE(result.results);
    const EventInResults marked = eventInResults(*result.results, leastTypical);
    EXPECT_EQ(marked.found, 1);
    // The mark keeps its 0.95 through every run in this loop, not only the first one after it was
    // made.
    EXPECT_FLOAT_EQ(marked.membership, 0.95f);
    EXPECT_EQ(marked.storedVerdict, mode.storedVerdict);
    // The stored summary of a marked event is "Impossible to estimate".
    EXPECT_EQ(marked.storedSummary, L"Impossible to estimate");
    EXPECT_EQ(marked.tip, L"Reclassified Event");
  }
}

// The schemas that follow a classification leave an analyst's mark standing: with principal
// variables left out of the results too, a marked event is stored as the precedent decided it.
TEST_F(ReportClassification, WithSchemasAMarkedEventIsStoredAsDecidedByItsPrecedent) {
  // The event in row 0 is marked at 0.95 and released. A trained schema and mode 0x101 are then
  // set before the next run.
  RecordingNotificator first;
  ClusterClassificationRunResult result = runClassificationWorker(classificationOf(first));
  ASSERT_TRUE(result.results);
  result.results->fetchRow(0);
  const Variant marked = result.results->openResults().field(L"bytes");
  result.results->openResults().markEvents({0}, 0.95f, true);
  result.results->releaseResults();
  addSchemas({L"trained"});
  setTopmostMode(0x101);
  RecordingNotificator second;
  result = runClassificationWorker(classificationOf(second));
  ASSERT_TRUE(result.results);
  std::vector<std::vector<Variant>> rows;
  // Reads the agent and verdict columns straight from the database and keeps only the rows of the
  // marked event, matched by bytes value.
  for (auto& row : testing::queryResults(result.results->databasePath(),
                                         L"select bytes, orvane_ClassifiedByAgent as agent, orvane_TopmostVariety as "
                                         L"verdict from [" + result.results->mainTable() + L"]",
                                         {L"bytes", L"agent", L"verdict"}))
    if (toDouble(row[0]) == toDouble(marked)) rows.push_back({row[1], row[2]});
  ASSERT_EQ(rows.size(), 1u);
  // The marked event's stored row must show agent "4" and the verdict "Reclassified Event", even
  // though a schema ran after the classification.
  EXPECT_EQ(toText(rows[0][0]), L"4");
  EXPECT_EQ(toText(rows[0][1]), L"Reclassified Event");
}

}  // namespace
}  // namespace orvane
