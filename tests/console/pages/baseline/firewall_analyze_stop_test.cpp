// Stop on a firewall family's "Analyze" in each of its steps (reading and classifying the
// events, each analysis component, the choice of the least typical events), and right after each
// component has ended: the run ends there, says in its lines and in the report's result table
// what the results keep and which analyses the stop cut, and the stored results hold exactly
// that: every finding of a component that ended, none of the one the stop cut, and the
// events a stopped run leaves (what was written, published). The results view's title says so,
// until a whole run replaces the results. The family's files stay as they were.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "analysis/store/classified_events_in_jet_db.h"
#include "console/runs/report_classification.h"
#include "tests/console/pages/baseline/firewall_stop_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::Connection;
using testing::dayWithFindings;
using testing::familyFiles;
using testing::FirewallAnalysisRoad;
using testing::joined;
using testing::PhaseStopNotificator;
using testing::RecordedReports;
using testing::saveStoppedProgressWindow;
using testing::schemaFailures;
using testing::visitors;

const std::vector<std::wstring> kAnalyzeSteps = {L"Reading and classifying the events",
                                                 L"Running analysis schema fw1-scan.wsc",
                                                 L"Running analysis schema fw2-aggregate.wsc",
                                                 L"Running analysis schema fw3-periodic.wsc",
                                                 L"Choosing the least typical events"};
// The component each finding's agent belongs to, by step (2 to 4).
std::size_t stepOfAgent(const std::wstring& agent) {
  if (agent == L"Slow scan recognition" || agent == L"Fast scan recognition") return 2;
  if (agent == L"Connection aggregation") return 3;
  if (agent == L"Periodic sequences") return 4;
  ADD_FAILURE() << "an agent of no component: " << toUtf8(agent);
  return 0;
}

// The events a stopped run's line says its results keep (0 for none).
std::int64_t keptOfLine(const std::wstring& line) {
  std::wsmatch number;
  return std::regex_search(line, number, std::wregex(L"keep the (\\d+) events")) ? std::stoll(number[1].str()) : 0;
}

// One finding's event as stored: the step of its component, its agent, its text and its event.
struct StoredFinding {
  std::size_t step;
  std::wstring agent;
  std::wstring summary;
  std::int32_t event;
  bool operator<(const StoredFinding& o) const {
    return std::tie(step, agent, summary, event) < std::tie(o.step, o.agent, o.summary, o.event);
  }
  bool operator==(const StoredFinding& o) const = default;
};

class FirewallAnalyzeStop : public FirewallAnalysisRoad {
 protected:
  void prepare() {
    family = trainedOnMonday();
    ASSERT_TRUE(family);
    cluster = *family->modelsBegin();
    report = reportOn(*family, dayWithFindings());
    database = clusterDatabasePath(report->folderPath(), *cluster);
  }
  std::wstring mainTable() const { return L"[" + clusterMainTableName(*cluster) + L"]"; }
  std::int32_t storedEvents() const {
    return toInt32(testing::queryResults(database, L"select count(*) as n from " + mainTable(), {L"n"}).at(0).at(0));
  }
  // Every finding the results hold, in order.
  std::vector<StoredFinding> storedFindings() const {
    const std::wstring main = clusterMainTableName(*cluster);
    std::vector<StoredFinding> found;
    for (const auto& row : testing::queryResults(
             database,
             L"select orvane_ClassifiedByAgent as agent, orvane_TopmostSummary as summary, orvane_EventID as id from [" +
                 main + L"_Aspects] where orvane_ClassifiedByAgent <> ''",
             {L"agent", L"summary", L"id"}))
      found.push_back({stepOfAgent(toText(row[0])), toText(row[0]), toText(row[1]), toInt32(row[2])});
    std::sort(found.begin(), found.end());
    return found;
  }
  // The events of findings that the results do not list first (at membership 0) among the rest.
  std::int64_t findingEventsNotRanked() const {
    const std::wstring main = clusterMainTableName(*cluster);
    return toInt32(testing::queryResults(database,
                                         L"select count(*) as n from [" + main + L"] m where m.membership > 1e-6 and "
                                         L"m.orvane_EventID in (select orvane_EventID from [" + main +
                                             L"_Aspects] where orvane_ClassifiedByAgent <> '')",
                                         {L"n"})
                       .at(0)
                       .at(0));
  }
  void useExhaustiveSearch(std::int32_t events) {
    ClassificationSettings settings;
    family->configuration().loadClassificationSettings(settings, *report);
    settings.useExhaustiveSearch = true;
    settings.maxEvents = events;
    family->configuration().saveClassificationSettings(settings, *report);
  }
  std::wstring resultsTitle() { return FirewallAnalysisRoad::resultsTitle(report, cluster); }

  ModelFamilyPtr family;
  ConcreteModelPtr cluster;
  ClassificationPtr report;
  std::wstring database;
};

TEST_F(FirewallAnalyzeStop, AStopInEachStepOrAfterEachComponentKeepsWhatEndedAndSaysWhatItCut) {
  prepare();
  ASSERT_TRUE(family);
  const fs::path folder = fs::path(toUtf8(family->folderPath()));
  RecordedReports reports;
  const auto events = static_cast<std::int64_t>(dayWithFindings().size());
  std::vector<TrainResult> rows;
  // The checks each step asks, counted on a run that is not stopped, with or without the
  // report's exhaustive search (which chooses the least typical events after the schemas), and
  // what that run found.
  constexpr std::int32_t kLeastTypical = 100;
  std::vector<StoredFinding> whole;
  const auto countedRun = [&](bool exhaustive) {
    if (exhaustive) useExhaustiveSearch(kLeastTypical);
    auto counting = std::make_unique<PhaseStopNotificator>(kAnalyzeSteps);
    rows = classifyAllClusters({*report, *family, *counting});
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_TRUE(!rows.empty() && rows[0].successful) << toUtf8(joined(counting->lines()));
    EXPECT_EQ(storedEvents(), exhaustive ? kLeastTypical : events);
    whole = storedFindings();
    for (std::size_t step : {2, 3, 4})
      EXPECT_TRUE(std::any_of(whole.begin(), whole.end(), [step](const StoredFinding& f) { return f.step == step; }))
          << "the day holds a finding of " << toUtf8(kAnalyzeSteps[step - 1]);
    return counting;
  };

  // Where each step is stopped: midway in reading and classifying and in choosing the least
  // typical events; in a component's step at checks spread over it and at the last few (where it
  // writes and ranks its findings), and at its last check, which comes after it has ended.
  const std::vector<std::wstring> components = {L"fw1-scan.wsc", L"fw2-aggregate.wsc", L"fw3-periodic.wsc"};
  struct Stop {
    std::size_t step;
    std::int64_t check;
    bool exhaustive;
  };
  std::unique_ptr<PhaseStopNotificator> counting = countedRun(false);
  std::vector<Stop> stops{{1, counting->checksIn(1) / 2, false}};
  for (std::size_t step : {2, 3, 4}) {
    const std::int64_t checks = counting->checksIn(step);
    ASSERT_GT(checks, 40) << "the step asks whether to stop while it works";
    std::set<std::int64_t> points;
    for (std::int64_t eighths : {2, 4, 6, 7}) points.insert(checks * eighths / 8);
    for (std::int64_t before : {40, 12, 4, 1, 0}) points.insert(checks - before);
    for (std::int64_t check : points) stops.push_back({step, check, false});
  }
  stops.push_back({5, 0, true});

  const std::wstring cutLine = L"Analysis schemas cut by the stop: ";
  const std::wstring modelLine = L"Model Firewall1 : ";
  for (const Stop& stop : stops) {
    if (stop.exhaustive) {
      counting = countedRun(true);
      ASSERT_GT(counting->checksIn(stop.step), 10) << "the step asks whether to stop while it works";
    }
    const std::int64_t check = stop.exhaustive ? counting->checksIn(stop.step) / 2 : stop.check;
    const bool schemaStep = stop.step >= 2 && stop.step <= 4;
    SCOPED_TRACE(toUtf8(kAnalyzeSteps[stop.step - 1]) + ", check " + std::to_string(check) + " of " +
                 std::to_string(counting->checksIn(stop.step)));
    const std::map<std::string, std::string> before = familyFiles(folder);
    const std::int64_t eventsBefore = storedEvents();
    PhaseStopNotificator stopping(kAnalyzeSteps);
    stopping.stopAt(stop.step, check);
    rows = classifyAllClusters({*report, *family, stopping});
    const std::vector<std::wstring> lines = stopping.lines();
    ASSERT_GE(lines.size(), 2u);
    // How many of the reading step's checks come before its first events are classified depends
    // on how far the reading thread got: a stop midway may still find none classified, and then
    // keeps nothing and leaves the results as they were.
    if (stop.step == 1 && lines.back() == modelLine + L"Stopped before any event was classified: nothing of this "
                                                      L"Analyze is kept, and the results are as they were") {
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_TRUE(rows[0].stopped);
      EXPECT_EQ(storedEvents(), eventsBefore);
      EXPECT_TRUE(familyFiles(folder) == before) << "an Analyze changes nothing of the family";
      continue;
    }
    // A component's last few checks come after it has ended (its last one always does); before
    // them it runs, and the stop cuts it.
    const bool cut = schemaStep && lines.back().find(components[stop.step - 2] + L" (stopped while it ran") !=
                                      std::wstring::npos;
    if (schemaStep && check <= counting->checksIn(stop.step) * 7 / 8) {
      EXPECT_TRUE(cut) << toUtf8(lines.back());
    }
    // The last check of fw1's and fw2's steps comes after the component ended (at the next
    // one's start); fw3's last is inside it: no check follows the last component, so a Stop
    // after it ended is not heard and the run is complete.
    if (schemaStep && stop.step < 4 && check == counting->checksIn(stop.step)) {
      EXPECT_FALSE(cut) << toUtf8(lines.back());
    }
    // What the stop cut: the component it stopped while it ran, and those after it.
    std::wstring last;
    if (stop.step <= 4) {
      const std::size_t first = stop.step == 1 ? 0 : stop.step - 2;
      for (std::size_t i = first; i < components.size(); ++i) {
        if (schemaStep && !cut && i == first) continue;
        last += (last.empty() ? cutLine : L", ") + components[i] +
                (cut && i == first ? L" (stopped while it ran: none of its findings are kept)" : L" (not run)");
      }
    } else {
      last = L"The least typical events were not chosen: the results hold every event classified";
    }

    EXPECT_EQ(stopping.stoppedIn(), static_cast<int>(stop.step)) << toUtf8(joined(lines));
    EXPECT_EQ(stopping.lastStep(), stop.step) << "no later step started after the stop";
    EXPECT_EQ(reports.texts(), std::vector<std::wstring>{}) << "a stop the user asked for shows no box";
    EXPECT_EQ(schemaFailures(lines), std::vector<std::wstring>{}) << "a stop is no failure";

    // A stop after the last component ended cuts nothing: every step of the run completed, and
    // the run, its row and its results are a whole run's.
    if (stop.step == 4 && !cut) {
      EXPECT_TRUE(stopping.has(L"Model Firewall1 : Analysis Completed")) << toUtf8(joined(lines));
      EXPECT_TRUE(stopping.has(L"End classification"));
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_TRUE(rows[0].successful);
      EXPECT_FALSE(rows[0].stopped);
      EXPECT_EQ(rows[0].details, L"Analysis Completed");
      EXPECT_EQ(storedEvents(), events);
      EXPECT_EQ(storedFindings(), whole);
      EXPECT_EQ(resultsTitle().find(L"stopped"), std::wstring::npos) << toUtf8(resultsTitle());
      continue;
    }
    EXPECT_FALSE(stopping.has(L"End classification"));

    // The last lines: what the results keep, then what the stop cut.
    const std::wstring& keptLine = lines[lines.size() - (last.empty() ? 1 : 2)];
    ASSERT_EQ(keptLine.rfind(modelLine + L"Stopped", 0), 0u) << toUtf8(joined(lines));
    const std::int64_t kept = keptOfLine(keptLine);
    if (stop.step > 1) {
      EXPECT_EQ(kept, events);
    } else {
      EXPECT_LT(kept, events);
    }
    if (!last.empty()) {
      EXPECT_EQ(lines.back(), last);
    }

    // The result table's row for the cluster says the same.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, cluster->displayName());
    EXPECT_FALSE(rows[0].successful);
    EXPECT_TRUE(rows[0].stopped);
    EXPECT_EQ(rows[0].details, keptLine.substr(modelLine.size()) + (last.empty() ? L"" : L". " + last));

    // The results hold what the run wrote before the stop: every finding of each component
    // that ended, as the whole run found it and listed first, and none of the others.
    EXPECT_EQ(storedEvents(), kept);
    std::vector<StoredFinding> expectedFindings;
    std::copy_if(whole.begin(), whole.end(), std::back_inserter(expectedFindings), [&](const StoredFinding& f) {
      return f.step < stop.step || (schemaStep && !cut && f.step == stop.step);
    });
    EXPECT_EQ(storedFindings(), expectedFindings);
    EXPECT_EQ(findingEventsNotRanked(), 0);
    for (const fs::directory_entry& entry : fs::directory_iterator(toUtf8(report->folderPath())))
      EXPECT_EQ(entry.path().string().find("unfinished"), std::string::npos) << entry.path();
    EXPECT_TRUE(familyFiles(folder) == before) << "an Analyze changes nothing of the family";
    if (stop.step == 3 && check == counting->checksIn(3) / 2)
      saveStoppedProgressWindow(lines, "firewall_analyze_stopped_in_fw2.png");
  }
}

// A stop at the first checks after the new results file is made, before or as the first events
// are classified: a stop that kept no event replaces nothing (the complete results of the run
// before stay, byte for byte, and their title with them), and one that kept some publishes just
// those, saying so.
TEST_F(FirewallAnalyzeStop, AStopAsTheNewResultsAreMadeKeepsTheCompleteResultsUnlessItKeptEvents) {
  prepare();
  ASSERT_TRUE(family);
  PhaseStopNotificator counting(kAnalyzeSteps);
  ASSERT_TRUE(classifyAllClusters({*report, *family, counting}).at(0).successful) << toUtf8(joined(counting.lines()));
  const fs::path reportFolder = fs::path(toUtf8(report->folderPath()));
  // Shown first, as a view's first opening of new results writes their index.
  const std::wstring titleBefore = resultsTitle();
  const std::map<std::string, std::string> complete = familyFiles(reportFolder);
  const std::wstring unchanged =
      L"Stopped before any event was classified: nothing of this Analyze is kept, and the results are as they were";

  // The last checks before the events are read and classified (the very last comes after the
  // results file is made), and the first ones of that step.
  const std::int64_t before = counting.checksIn(0);
  ASSERT_GE(before, 2);
  const std::vector<std::pair<std::size_t, std::int64_t>> stops = {{0, before - 1}, {0, before}, {1, 1}, {1, 2}, {1, 3}};
  int keptNone = 0;
  for (const auto& [step, check] : stops) {
    SCOPED_TRACE("step " + std::to_string(step) + ", check " + std::to_string(check));
    PhaseStopNotificator stopping(kAnalyzeSteps);
    stopping.stopAt(step, check);
    const std::vector<TrainResult> rows = classifyAllClusters({*report, *family, stopping});
    const std::vector<std::wstring> lines = stopping.lines();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].stopped);
    EXPECT_FALSE(rows[0].successful);
    const std::int64_t kept = keptOfLine(rows[0].details);
    if (kept == 0) {
      ++keptNone;
      EXPECT_EQ(rows[0].details, unchanged);
      EXPECT_EQ(lines.back(), L"Model Firewall1 : " + unchanged) << "no analysis is named: none of them ran";
      EXPECT_TRUE(familyFiles(reportFolder) == complete) << "the complete results stay, byte for byte";
      EXPECT_EQ(resultsTitle(), titleBefore);
      // Above them the title says that the last Analyze stopped, and that they are an earlier one's.
      const std::vector<std::wstring> runLines = testing::titleLinesOf(FirewallAnalysisRoad::resultsTitleWithRuns(report, cluster));
      ASSERT_GE(runLines.size(), 2u);
      EXPECT_TRUE(runLines[0].starts_with(L"         Last Analyze, ")) << toUtf8(runLines[0]);
      EXPECT_TRUE(runLines[0].ends_with(L": Stopped: " + unchanged)) << toUtf8(runLines[0]);
      EXPECT_TRUE(runLines[1].starts_with(L"         These results are of an earlier Analyze, of "))
          << toUtf8(runLines[1]);
      if (keptNone == 1) saveStoppedProgressWindow(lines, "firewall_analyze_stopped_keeping_no_event.png");
    } else {
      EXPECT_EQ(storedEvents(), kept);
      EXPECT_NE(resultsTitle().find(L"Results of a stopped Analyze: they keep the " + std::to_wstring(kept)),
                std::wstring::npos);
    }
  }
  EXPECT_GE(keptNone, 2) << "the stops before the reading keep no event";
}

TEST_F(FirewallAnalyzeStop, TheResultsViewSaysItsResultsAreOfAStoppedRunUntilAWholeRunReplacesThem) {
  prepare();
  ASSERT_TRUE(family);
  // A whole run's results say nothing of a stop.
  const auto analyze = [&](RunNotificator& notificator) { return classifyAllClusters({*report, *family, notificator}); };
  PhaseStopNotificator counting(kAnalyzeSteps);
  ASSERT_TRUE(analyze(counting).at(0).successful) << toUtf8(joined(counting.lines()));
  EXPECT_EQ(resultsTitle().find(L"stopped"), std::wstring::npos) << toUtf8(resultsTitle());

  // Stopped inside fw3: the title says, before anything else, what the stopped run keeps and
  // cut, in the words of the run's lines; a view opened later (after a restart) reads it from
  // the stored results.
  PhaseStopNotificator stopping(kAnalyzeSteps);
  stopping.stopAt(4, counting.checksIn(4) / 2);
  const std::vector<TrainResult> rows = analyze(stopping);
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_TRUE(rows[0].stopped);
  const auto events = std::to_wstring(dayWithFindings().size());
  const std::wstring title = resultsTitle();
  EXPECT_EQ(title.substr(0, title.rfind(L'\n')),
            L"         Results of a stopped Analyze: they keep the " + events +
                L" events classified before the stop\n         Analysis schemas cut by the stop: fw3-periodic.wsc "
                L"(stopped while it ran: none of its findings are kept)");
  // What the row limit leaves out follows on a line of its own.
  EXPECT_NE(title.substr(title.rfind(L'\n')).find(L"lie beyond the 500 rows listed"), std::wstring::npos)
      << toUtf8(title);
  saveResultsView("firewall_results_of_a_stopped_run.png", 900, 560);

  // The next whole run clears it.
  PhaseStopNotificator again(kAnalyzeSteps);
  ASSERT_TRUE(analyze(again).at(0).successful);
  EXPECT_EQ(resultsTitle().find(L"stopped"), std::wstring::npos) << toUtf8(resultsTitle());
}

// Each schema's step says, as it reads the stored events, how many of them it has read in
// which pass: at the end of every pass (and every second of a long one), so that minutes in one
// schema show how far it is.
TEST_F(FirewallAnalyzeStop, EachSchemaStepTellsHowManyOfTheEventsItHasRead) {
  prepare();
  ASSERT_TRUE(family);
  PhaseStopNotificator counting(kAnalyzeSteps);
  ASSERT_TRUE(classifyAllClusters({*report, *family, counting}).at(0).successful) << toUtf8(joined(counting.lines()));
  const std::vector<std::wstring> lines = counting.lines();
  const auto events = static_cast<std::int64_t>(dayWithFindings().size());
  for (const std::wstring file : {L"fw1-scan.wsc", L"fw2-aggregate.wsc", L"fw3-periodic.wsc"}) {
    SCOPED_TRACE(toUtf8(file));
    const auto start = std::find(lines.begin(), lines.end(), L"Running analysis schema " + file);
    ASSERT_NE(start, lines.end());
    const std::wregex told(file + L": (\\d+) of the (\\d+) events read \\(pass (\\d+)\\)");
    std::set<std::int64_t> passes;
    std::int64_t read = 0;
    for (auto line = start + 1; line != lines.end(); ++line) {
      if (line->rfind(L"Running analysis schema ", 0) == 0 || *line == L"Choosing the least typical events") break;
      std::wsmatch counts;
      if (!std::regex_match(*line, counts, told)) continue;
      EXPECT_EQ(std::stoll(counts[2].str()), events) << toUtf8(*line);
      EXPECT_LE(std::stoll(counts[1].str()), events) << toUtf8(*line);
      read += std::stoll(counts[1].str());
      passes.insert(std::stoll(counts[3].str()));
    }
    ASSERT_FALSE(passes.empty()) << toUtf8(joined(lines));
    EXPECT_GT(read, 0);
    EXPECT_EQ(*passes.begin(), 1);
    EXPECT_EQ(*passes.rbegin(), static_cast<std::int64_t>(passes.size())) << "every pass is told";
  }
}

// A Stop raised as a schema's step tells how far it has read (held at that line, inside the
// schema's reading) cuts that schema: the run says so, and the results keep every finding of the
// schemas before it and none of its own.
TEST_F(FirewallAnalyzeStop, AStopWhileASchemaReadsCutsThatSchemaAndKeepsTheOnesBefore) {
  prepare();
  ASSERT_TRUE(family);
  PhaseStopNotificator counting(kAnalyzeSteps);
  ASSERT_TRUE(classifyAllClusters({*report, *family, counting}).at(0).successful);
  const std::vector<StoredFinding> whole = storedFindings();
  const std::vector<std::wstring> components = {L"fw1-scan.wsc", L"fw2-aggregate.wsc", L"fw3-periodic.wsc"};
  for (std::size_t step : {2, 3, 4}) {
    const std::wstring& file = components[step - 2];
    SCOPED_TRACE(toUtf8(file));
    PhaseStopNotificator stopping(kAnalyzeSteps);
    stopping.stopAtLine(file + L": ");
    const std::vector<TrainResult> rows = classifyAllClusters({*report, *family, stopping});
    const std::vector<std::wstring> lines = stopping.lines();
    EXPECT_EQ(stopping.stoppedIn(), static_cast<int>(step)) << toUtf8(joined(lines));
    EXPECT_EQ(stopping.lastStep(), step) << "no later step started after the stop";
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].stopped);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(file + L" (stopped while it ran: none of its findings are kept)"), std::wstring::npos)
        << toUtf8(joined(lines));
    std::vector<StoredFinding> before;
    std::copy_if(whole.begin(), whole.end(), std::back_inserter(before),
                 [&](const StoredFinding& f) { return f.step < step; });
    EXPECT_EQ(storedFindings(), before);
    EXPECT_EQ(findingEventsNotRanked(), 0);
  }
}

}  // namespace
}  // namespace orvane
