#include "console/runs/cluster_classification_run.h"

#include <algorithm>
#include <optional>

#include "analysis/base/rows_read_progress.h"
#include "analysis/datasource/data_source.h"
#include "analysis/datasource/data_source_text.h"
#include "analysis/datasource/source_factory.h"
#include "analysis/filter/time_window_filter.h"
#include "analysis/runs/cluster_classification.h"
#include "analysis/runs/cluster_classification_results.h"
#include "analysis/runs/cluster_source_order.h"
#include "analysis/runs/distinct_events_summary.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/model_tree.h"
#include "analysis/store/results_run_notes.h"
#include "analysis/store/settings_paths.h"
#include "analysis/store/store_loan.h"
#include "analysis/store/unfinished_results.h"
#include "console/runs/run_failure.h"
#include "console/runs/run_naming.h"
#include "console/runs/run_notes_text.h"
#include "console/runs/run_strings.h"
#include "platform/ado/sort_workers.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"
#include "platform/ui/qt_text.h"
#include "platform/win32/string_resources.h"

namespace orvane {

namespace {

EventFilterClausePtr sourceFilter(const ConcreteModel& model, ModelFamily::config& config,
                                  const ClassificationSettings& settings) {
  const EventFilterClausePtr own =
      model.isMiscCluster() ? model.family()->buildMiscClusterFilter() : model.singleCluster()->buildFilter();
  TrafficTypeConfig traffic;
  config.loadTrafficTypeConfig(traffic);
  EventFilterClausePtr filter = andCombineFilters(own, createFilter(settings.period, settings.timeColumn));
  filter = andCombineFilters(filter, settings.filter);
  return andCombineFilters(filter, traffic.buildFilter());
}

enum class SchemaAnswer { NotAsked, ContinueWithTrained, Stop };

// What is left undone of the analyses of a classification: kept up as the run goes, so that a
// Stop, wherever it is heard, finds what it cut.
struct AnalysesLeft {
  std::wstring running;              // the schema whose classify runs now
  std::vector<std::wstring> notRun;  // the schemas not started yet, by file name
  bool leastTypical = false;         // exhaustive search's choice of the least typical events
  // The schemas that failed, each as "Analysis schema <file> failed: <why>": the run is then no
  // completed analysis, whatever the others found.
  std::vector<std::wstring> failed;
};

std::vector<std::wstring> schemasFrom(const CustomSchemaMap& schemas, std::size_t first) {
  std::vector<std::wstring> names;
  std::size_t index = 0;
  for (const auto& entry : schemas)
    if (index++ >= first) names.push_back(schemaFileName(entry.first));
  return names;
}

// The classification and each schema's step say how far they have got at least this often:
// over millions of events each takes minutes.
constexpr std::chrono::seconds kProgressLineEvery{1};

RowsReadScope::Report schemaProgressLines(RunNotificator& notificator, const std::wstring& file, std::int64_t events) {
  return [&notificator, file, events](const RowsRead& read) {
    // A statement's pass also counts the rows it reads of the smaller tables beside the events.
    const std::int64_t rows = std::min(read.rows, events);
    notificator.notify(
        fromQString(toQString(run_text::kSchemaRowsRead).arg(toQString(file)).arg(rows).arg(events).arg(read.passes)),
        LineKind::Progress);
  };
}

// Hands the store to each trained schema, listing each as it starts; false when the user chose
// to stop at an untrained one. A Stop (at the check before a schema, or heard inside one, which
// then ends with E_ABORT) ends the step, left saying what it cut.
// Each schema's findings are committed once it has ended, and those of one that a stop or a
// failure cut short are rolled back: a schema's rows make sense only whole (its findings are
// ranked at its end), and SQLite itself rolls back the whole open transaction when a write is
// interrupted, which would otherwise take the findings of the schemas before it too.
bool classifyWithSchemas(const ClusterClassificationRun& run, const CustomSchemaMap& schemas,
                         ClassifiedEventsInJetDB& store, SchemaAnswer& answer, AnalysesLeft& left) {
  RunNotificator& notificator = run.notificator;
  ModelFamily& family = *run.model.family();
  const SchemaServices services =
      run.schemaServices ? run.schemaServices() : installedSchemaServices(family.parentFolder(), family.name());
  const StoreLoan loan(store);
  // The analyses sort the day's results several times; the built-in ones order their rows totally
  // or aggregate them, so the sorts may use the other cores. Only for this step: the results'
  // other readers may rely on the order of equal keys.
  const ado::SortWorkersScope sorting(*store.connection);
  ComPtr<Dispatch> target = services.createTarget();
  putProperty(*target, L"modelFolder", getProperty(*services.model, L"modelFolder"));
  putProperty(*target, L"targetFolder", Variant(run.report.folderPath()));
  putProperty(*target, L"modelName", getProperty(*services.model, L"name"));
  putProperty(*target, L"clusterGUID", Variant(run.model.clusterGUID()));
  putProperty(*target, L"impl_rawJetTarget", Variant(loan.handle()));

  std::size_t index = 0;
  for (const auto& [moniker, properties] : schemas) {
    left.notRun = schemasFrom(schemas, index++);
    if (notificator.isAborted()) return true;
    ComPtr<Dispatch> schema;
    try {
      ScriptObjectSettings settings{moniker, {}};
      settings.properties.entries.assign(properties.begin(), properties.end());
      schema = services.bindSchema(settings);
      putProperty(*schema, L"yourFullPath", Variant(schemaPath(moniker)));
      putProperty(*schema, L"model", Variant::fromDispatch(ComPtr<Unknown>(services.model)));
      putProperty(*schema, L"target", Variant::fromDispatch(ComPtr<Unknown>(target)));
    } catch (const ComError&) {
      if (notificator.isAborted()) return true;
      continue;  // a schema that cannot be bound or given its properties is left out
    }
    const bool trained = toBool(getProperty(*schema, L"trained"));
    const std::wstring name = toText(getProperty(*schema, L"name"));
    if (trained) {
      const std::wstring file = schemaFileName(moniker);
      notificator.notify(fromQString(toQString(run_text::kRunningSchema).arg(toQString(file))), LineKind::Progress);
      left.notRun.erase(left.notRun.begin());
      left.running = file;
      try {
        const RowsReadScope counting(schemaProgressLines(notificator, file, store.count), kProgressLineEvery);
        listSchemaNote(notificator, callMethod(*schema, L"classify"));
        store.flush();
      } catch (const ComError&) {
        store.discardUncommitted();
        if (notificator.isAborted()) return true;
        // A schema's own failure does not end the run: the kernel's results stand, and the
        // line says which analysis is missing from them.
        const std::wstring why = runFailureText(std::current_exception());
        notificator.notify(run_text::kSchemaFailed + name + L": " + why, LineKind::Progress);
        left.failed.push_back(formatMessage(run_text::kSchemaRunFailed, {file, why}));
      } catch (...) {
        store.discardUncommitted();  // the run ends: what the schema wrote goes with it
        throw;
      }
      left.running.clear();
      continue;
    }
    if (answer == SchemaAnswer::NotAsked) {
      const std::wstring description = toText(getProperty(*schema, L"description"));
      QWidget* owner = run.questionOwner;
      const int end = notificator.runModal([&](QWidget*) {
        return run.askAboutUntrainedSchema ? run.askAboutUntrainedSchema(owner, name, description) : kStopClassification;
      });
      answer = end == kContinueWithTrainedSchemas ? SchemaAnswer::ContinueWithTrained : SchemaAnswer::Stop;
    }
    if (answer == SchemaAnswer::Stop) {
      notificator.notify(run_text::kStoppingClassification, LineKind::Progress);
      left.notRun.clear();
      return false;
    }
    notificator.notify(run_text::kSkipSchema + name, LineKind::Progress);
  }
  left.notRun.clear();
  return true;
}

// What a Stop cut of the analyses, with the events the results keep.
StoppedRunNote stopNote(std::int32_t kept, const AnalysesLeft& left) {
  return {kept, left.running, left.notRun, left.leastTypical && kept > 0};
}

// Lists what a Stop left of the cluster's classification (what the results keep, the analyses
// it cut) and gives it as one text for the cluster's row. A stop that left the results as they
// were names no analysis: nothing of the run is kept, and a list of what it cut would read as
// if it were about the results shown.
std::wstring listStop(const ClusterClassificationRun& run, const StoppedRunNote& stop) {
  RunNotificator& notificator = run.notificator;
  const std::wstring kept = keptByStopText(stop);
  notificator.notify(run_text::kModelLine + shownClusterName(run.model) + run_text::kModelLineSeparator + kept,
                     LineKind::Progress);
  const std::vector<std::wstring> lines = stop.eventsKept > 0 ? cutByStopLines(stop) : std::vector<std::wstring>{};
  for (const std::wstring& line : lines) notificator.notify(line, LineKind::Progress);
  return joinedRunDetails(kept, lines);
}

}  // namespace

ClusterClassificationRunResult classifyReportCluster(const ClusterClassificationRun& run) {
  RunNotificator& notificator = run.notificator;
  ClusterClassificationRunResult result;
  notificator.showElapsedTime(true);
  if (!run.partOfReportRun) notificator.notify(run_text::kStartClassification, LineKind::Phase);
  notificator.notify(run_text::kPleaseWait, LineKind::Progress);
  notificator.notify(run_text::kMayTakeLong, LineKind::Progress);

  ConcreteModel& model = run.model;
  ModelFamily& family = *model.family();
  Serializer& serializer = model.serializer();
  const ClusterSettings settings = loadClusterSettings(serializer);
  const bool trained = model.isTrained();
  const bool singleEvent = settings.sequence.isTrivial || settings.sequence.maxLength < 2;
  std::optional<TrainedCluster> trainedModel;
  if (trained) trainedModel = loadTrainedCluster(serializer, settings);

  ModelFamily::config& config = family.configuration();
  DataSourceDescription description;
  config.loadDataSourceFor(description, false, &run.report);
  result.source = dataSourceText(description);
  ClassificationSettings classification;
  config.loadClassificationSettings(classification, run.report, &model);
  const EventFilterClausePtr filter = sourceFilter(model, config, classification);
  // The period and the report's filter as this reading applies them, named with its results.
  const std::wstring periodApplied =
      classification.timeColumn.empty() ? std::wstring(run_text::kPeriodAllData) : periodText(classification.period);
  const std::wstring filterApplied = reportFilterText(classification.filter);
  const std::vector<OrderItem> order = clusterSourceOrder(settings.sequence);
  CustomSchemaMap schemas;
  serializer.loadCustomSchemas(getModelsFolder(), schemas);
  // From the start every analysis is left: a stop heard anywhere cuts what is left then.
  AnalysesLeft left{L"", schemasFrom(schemas, 0), classification.useExhaustiveSearch && !schemas.empty(), {}};

  // Every step up to the results' publication hears the Stop, also inside long reads, SQL
  // statements and scripts without a stop check of their own, which then end with an error.
  std::optional<StopRequestScope> stoppable(std::in_place, &notificator);
  std::shared_ptr<DataSource> source;
  try {
    // A filter that passes no early row reads far before the first event.
    source = openDataSource(description, nullptr, nullptr, filter, order.empty() ? nullptr : &order, -1);
  } catch (...) {
    if (!notificator.isAborted()) throw;
    result.stopDetails = listStop(run, stopNote(0, left));
    return result;
  }
  // Once the events are read the source is closed (which ends a reading ahead), and what it left
  // out as damaged is told at once: of a stopped reading too, for the events it kept.
  bool sourceRead = false;
  const auto tellLinesLeftOut = [&] {
    if (sourceRead) return;
    sourceRead = true;
    source->close();
    result.linesLeftOut = source->linesLeftOut();
    if (result.linesLeftOut.any()) notificator.notify(linesLeftOutText(result.linesLeftOut), LineKind::Progress);
    result.clockReadings = source->clockReadings();
    for (const std::wstring& clock : clockReadingsTexts(result.clockReadings)) notificator.notify(clock, LineKind::Progress);
  };

  PrecedentSet precedents;
  serializer.loadPrecedents(precedents);
  FieldDescriptors fields;
  source->fieldDescriptors(fields);
  const RawColumnSet sourceColumns(fields, settings.columns);
  EventRuleList rules;
  serializer.loadTrainingRules(rules, settings.columns, &sourceColumns);

  ClusterClassificationOptions options;
  options.topmost = classificationTopmostSettings(classification.topmostMode);
  // The results say which events a precedent (an analyst's mark) or a rule decided, whether or
  // not principal variables are shown there: the list's Mark column and the Export show the
  // marks through every later run, and the schemas leave a mark and a rule's verdict standing.
  // Handing the decision's reason on costs nothing: the decision is made either way.
  options.topmost.withReasons = 1;
  options.exhaustiveSearch = classification.useExhaustiveSearch;
  options.schemasFollow = !schemas.empty();
  options.maxEvents = classification.maxEvents;
  options.precedents = &precedents;
  options.rules = &rules;
  options.stop = &notificator;
  // A day of millions of events takes a minute to classify: the step says how far it has got.
  options.progress = [&notificator, told = std::chrono::steady_clock::now()](std::int64_t events) mutable {
    const auto now = std::chrono::steady_clock::now();
    if (now - told < kProgressLineEvery) return;
    told = now;
    notificator.notify(fromQString(toQString(run_text::kEventsClassified).arg(events)), LineKind::Progress);
  };

  auto results = std::make_shared<ClusterClassificationResults>(run.report, model, settings.columns, singleEvent);
  bool nothingRated = false;
  std::int32_t kept = 0;  // events the new results hold
  const RawColumnSet storeColumns = classificationStoreColumns(fields, settings.columns, options);
  // The new results are built beside the previous ones and put over them at the end: a run
  // that fails or is cut leaves the previous results as they were.
  UnfinishedResults unfinished(results->databasePath());
  // Closed only after the scope: a stopped run's last rows are still written.
  std::unique_ptr<ClassifiedEventsInJetDB> store;
  bool storeMade = false;
  const bool ended = [&] {
    try {
      // A source without a row holds no event, and may have no columns to make a store of (a
      // text file without columns): it is a run over no events.
      if (source->atEof()) {
        tellLinesLeftOut();
        return true;
      }
      store = results->createEventStoreAt(unfinished.path(), &storeColumns, fields);
      storeMade = true;
      if (notificator.isAborted()) return false;
      notificator.notify(run_text::kClassifyingEvents, LineKind::Progress);
      const ClusterClassification classified =
          classifyCluster(*source, settings, trainedModel ? &*trainedModel : nullptr, *store, options);
      tellLinesLeftOut();
      kept = store->count;
      if (classified.stopped) return false;
      result.classified = classified.classified;
      // Nothing read: there is nothing for the analyses to look at, and nothing to publish.
      if (kept == 0) return true;
      nothingRated = !trained && classified.classified > 0 && classified.rated == 0;

      SchemaAnswer answer = SchemaAnswer::NotAsked;
      if (!schemas.empty() && !classifyWithSchemas(run, schemas, *store, answer, left)) left.leastTypical = false;
      // A stop heard after the last analysis schema ended cut nothing of them: only a step
      // still to come (the least typical events) can make the run a stopped one.
      if (!left.running.empty() || !left.notRun.empty()) return false;
      store.reset();
      if (!left.leastTypical) return true;
      notificator.notify(run_text::kChoosingLeastTypical, LineKind::Progress);
      if (!summarizeDistinctEvents(unfinished.path(), results->mainTable(), settings.columns,
                                   classification.maxEvents, &notificator))
        return false;
      left.leastTypical = false;
      return true;
    } catch (...) {
      // A stop heard inside a read, a statement or a script ends it with an error.
      if (!notificator.isAborted()) throw;
      if (store) kept = store->count;
      return false;
    }
  }();
  stoppable.reset();
  store.reset();
  if (storeMade) tellLinesLeftOut();
  if (kept == 0) {
    // A run that keeps no event never replaces results: whether a stop came before the first
    // event was classified or the source held none (an empty log, one whose every line is
    // damaged), the previous results stay, byte for byte, and the unfinished file goes.
    if (!ended) {
      result.stopDetails = listStop(run, stopNote(0, left));
      return result;
    }
    result.stopped = false;
    notificator.showElapsedTime(false);
    notificator.notify(run_text::kModelLine + shownClusterName(model) + run_text::kModelLineSeparator +
                           noEventsText(),
                       LineKind::Phase);
    if (!family.hasTypeName() && !run.partOfReportRun)
      notificator.notify(run_text::kEndClassification, LineKind::Progress);
    return result;
  }
  // A stopped run's results are what its finished batches wrote, as a stop has always left them;
  // they say so themselves (and what the run left out), wherever they are shown, until a whole
  // run replaces them.
  ResultsRunNotes notes;
  notes.madeBy = ResultsMadeBy{run.runId.empty() ? newRunId() : run.runId,
                               run.runStartedAt != 0 ? run.runStartedAt : runClockNow(), result.source,
                               periodApplied, filterApplied};
  notes.linesLeftOut = result.linesLeftOut;
  notes.logClock = clockReadingsTexts(result.clockReadings);
  if (!ended) notes.stopped = stopNote(kept, left);
  writeResultsRunNotes(unfinished.path(), notes);
  unfinished.publish();
  result.published = true;
  if (!ended) {
    // "Aborted by user" follows; this says what the stop left.
    result.stopDetails = listStop(run, *notes.stopped);
    return result;
  }

  result.stopped = false;
  result.results = results;
  notificator.showElapsedTime(false);
  // Events that are all "n/a" are no completed analysis, nor is one whose analysis schema failed.
  result.schemaFailures = left.failed;
  const bool completed = !nothingRated && left.failed.empty();
  const std::wstring outcome = nothingRated    ? std::wstring(run_text::kNothingRated)
                               : completed     ? std::wstring(run_text::kAnalysisCompleted)
                                               : joinedRunDetails(L"", left.failed);
  // The line names the cluster, as training's does: a report's runs over several clusters stay
  // distinguishable.
  notificator.notify(run_text::kModelLine + shownClusterName(model) + run_text::kModelLineSeparator + outcome,
                     LineKind::Phase);
  if (!family.hasTypeName() && !run.partOfReportRun)
    notificator.notify(run_text::kEndClassification, LineKind::Progress);
  if (!completed) return result;
  // "Send report to E-Mail" and its row limit are the report's own settings, where its page
  // shows and stores them; a cluster's settings (made by any change of the cluster's report
  // settings) hold only a copy taken when they were made.
  ClassificationSettings mailing;
  config.loadClassificationSettings(mailing, run.report);
  if (mailing.exportAndMail)
    result.mail = mailClusterResults(run.report, model, mailing, notificator, run.mailTimeouts, notes.madeBy->run);
  return result;
}

AnalyzedCluster analyzeCluster(const ClusterClassificationRun& run, const RunIdentity& identity) {
  AnalyzedCluster analyzed;
  TrainResult& row = analyzed.row;
  row.name = run.model.displayName();
  ClusterClassificationRun identified = run;
  identified.runId = identity.id;
  identified.runStartedAt = identity.startedAt;
  try {
    analyzed.result = classifyReportCluster(identified);
    const ClusterClassificationRunResult& result = analyzed.result;
    if (result.stopped && run.notificator.isAborted()) {
      // The row says what the stop cut of the cluster it ended.
      row.stopped = true;
      row.details = withClockReadings(withLinesLeftOut(result.stopDetails, result.linesLeftOut), result.clockReadings);
    } else {
      // A run that read no event failed, whatever its source left out, and so did one whose
      // analysis schema failed: its results lack that analysis.
      row.successful = result.classified > 0 && result.schemaFailures.empty();
      const std::wstring outcome = result.classified == 0 ? noEventsText()
                                   : row.successful     ? std::wstring(run_text::kAnalysisCompleted)
                                                        : joinedRunDetails(L"", result.schemaFailures);
      row.details = withClockReadings(withLinesLeftOut(outcome, result.linesLeftOut), result.clockReadings);
      row.mail = result.mail;
    }
  } catch (...) {
    analyzed.failed = true;
    row.details = runFailureText(std::current_exception());
  }
  RunIdentity kept = identity;
  if (kept.source.empty()) kept.source = analyzed.result.source;
  recordAnalyzeOutcome(run.report, run.model, row, kept, run.notificator, analyzed.result.published);
  return analyzed;
}

ClusterClassificationRunResult runClassificationWorker(const ClusterClassificationRun& run) {
  ModelFamily* family = run.model.family();
  const AnalyzedCluster analyzed =
      analyzeCluster(run, {newRunId(), family ? analyzeSourceText(*family, run.report) : std::wstring()});
  if (analyzed.failed)
    run.notificator.notify(run_text::kClassificationFailed + analyzed.row.details, LineKind::Progress);
  run.notificator.finish();
  return analyzed.result;
}

}  // namespace orvane
