#include "console/runs/baseline_training.h"

#include <optional>

#include "analysis/datasource/ado_provider_syntax.h"
#include "analysis/datasource/data_source.h"
#include "analysis/datasource/source_factory.h"
#include "analysis/filter/time_window_filter.h"
#include "analysis/runs/cluster_source_order.h"
#include "analysis/runs/cluster_training.h"
#include "analysis/store/cluster_training_publication.h"
#include "analysis/store/model_tree.h"
#include "analysis/store/settings_paths.h"
#include "console/runs/run_failure.h"
#include "console/runs/run_notes_text.h"
#include "console/runs/run_outcomes.h"
#include "console/runs/run_strings.h"
#include "console/runs/trusted_networks.h"
#include "console/shell/failure_rule.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/string_resources.h"
#include "platform/ui/qt_text.h"

namespace orvane {

namespace {

// The filters around a cluster's own: the time window before it and the traffic direction after
// the cluster's training filters (when those are read).
struct ClusterFilters {
  EventFilterClausePtr window;
  bool withTrainingFilters = true;
  EventFilterClausePtr traffic;
};

TrainResult resultOf(const std::wstring& name, TrainingOutcome outcome) {
  switch (outcome) {
    case TrainingOutcome::Trained:
      return {name, true, run_text::kBaselineCreated};
    case TrainingOutcome::NoData:
      return {name, false, run_text::kNoDataFound};
    default:
      return {name, false, run_text::kInsufficientData};
  }
}

// What the source told as its reading ended: the lines it left out as damaged and the clock its
// log was read in.
struct SourceTold {
  LinesLeftOut leftOut;
  std::vector<LogClockReading> clock;
};

// The row of the Status table: the outcome, and what the source told (listed on their own lines
// in the progress window).
TrainResult rowWithSourceTold(TrainResult row, const SourceTold& told) {
  row.details = withClockReadings(withLinesLeftOut(row.details, told.leftOut), told.clock);
  return row;
}

// The line that ends a cluster's training.
void reportTrainedModel(const ConcreteModel& model, const TrainResult& row, RunNotificator& notificator) {
  const std::wstring name = shownClusterName(model);
  if (row.successful) {
    notificator.showElapsedTime(false);
    notificator.notify(run_text::kModelLine + name + run_text::kModelLineSeparator + row.details, LineKind::Phase);
  } else {
    notificator.notify(std::wstring(run_text::kTrainingModelFailed) + name + L" failed: " + row.details,
                       LineKind::Progress);
  }
}

// The line of a cluster whose training a stop ended: what the cluster keeps, which is its model
// and schemas' data from before the run (nothing of the stopped training is published).
void reportStoppedModel(const ConcreteModel& model, RunNotificator& notificator) {
  const wchar_t* text = model.isTrained() ? run_text::kTrainingStoppedBaselineKept : run_text::kTrainingStoppedNoBaseline;
  notificator.notify(fromQString(toQString(text).arg(toQString(shownClusterName(model)))), LineKind::Progress);
}

// The Status table's row of a cluster a stop kept from its new baseline: the one whose training
// it cut (cut) or one it came before. The cluster's baseline is the one it had before the run,
// if any: nothing of a stopped training is published.
TrainResult stoppedRow(const ConcreteModel& model, bool cut) {
  const bool kept = model.isTrained();
  const wchar_t* details = cut ? (kept ? run_text::kTrainingCutBaselineKept : run_text::kTrainingCutNoBaseline)
                               : (kept ? run_text::kTrainingNotRunBaselineKept : run_text::kTrainingNotRunNoBaseline);
  return {model.displayName(), false, details, true};
}

// The Status table's row of a cluster after the one whose training failed (failed): the run
// ended there, and the cluster keeps the baseline it had, if any.
TrainResult notRunAfterFailureRow(const ConcreteModel& model, const std::wstring& failed) {
  const wchar_t* details =
      model.isTrained() ? run_text::kTrainingEndedByFailureBaselineKept : run_text::kTrainingEndedByFailureNoBaseline;
  return {model.displayName(), false, formatMessage(details, {failed})};
}

// A cluster's row of the Status table, kept as its last training for its pages.
void addRow(const BaselineRun& run, const RunIdentity& identity, const ConcreteModel& model, TrainResult row) {
  recordTrainingOutcome(model, row, identity, run.notificator);
  run.results.push_back(std::move(row));
}

// After a stop every cluster still has its row, saying which baseline it keeps: the table must
// not read as if the family had none, or as if the training had ended. The first of them is
// the one whose training the stop cut, when cut.
template <class Iterator>
void addStoppedRows(const BaselineRun& run, const RunIdentity& identity, Iterator first, Iterator last, bool cut) {
  for (; first != last; ++first, cut = false) addRow(run, identity, **first, stoppedRow(**first, cut));
}

// A training whose clusters come from the combinations of the clusterization columns in its
// data, where the data held none: it read no event, so it made no cluster.
bool foundNoCombination(const ModelFamily& family, const Clusterization& clusterization) {
  return clustersFromData(clusterization) && family.isEmpty();
}

// The analysis schemas of a trained cluster learn from it.
using SchemaStep = std::function<void(const ConcreteModel& model)>;

// The line of each step of a cluster's training that takes long (reading, learning) as it
// starts; counting is listed by whoever counts, the schemas by their step.
void listTrainingStep(RunNotificator& user, TrainingStep step, std::int64_t events) {
  if (step == TrainingStep::Compiling) user.notify(run_text::kReadingEvents, LineKind::Progress);
  if (step == TrainingStep::KernelMatrix)
    user.notify(fromQString(toQString(run_text::kLearningFromEvents).arg(events)), LineKind::Progress);
}

// Trains the model, then its schemas, listing each step to user and, once the events are read,
// what the source told (the lines it left out as damaged, its log's clock: kept in told); its
// row, or nothing when stopped, at a stop check or by the error a stop raises in a read,
// statement or script below.
std::optional<TrainResult> trainModel(ConcreteModel& model, const DataSourceDescription& description,
                                      const ClusterFilters& around, RunNotificator& user, const INotificator* stop,
                                      const SchemaStep& schemas, SourceTold& told, const RunIdentity& run) {
  Serializer& serializer = model.serializer();
  ClusterTrainingOptions options;
  options.settings = loadClusterSettings(serializer);
  if (options.settings.columns.empty()) throw ModelWithoutColumns();
  const EventFilterClausePtr own =
      model.isMiscCluster() ? model.family()->buildMiscClusterFilter() : model.singleCluster()->buildFilter();
  EventFilterClausePtr filter = andCombineFilters(own, around.window);
  if (around.withTrainingFilters) {
    EventFilterClausePtr training;
    serializer.loadTrainingFilters(training, options.settings.columns, nullptr);
    filter = andCombineFilters(filter, training);
  }
  filter = andCombineFilters(filter, around.traffic);

  const std::wstring countColumn = options.settings.columns[0].name;
  options.countRows = [&] {
    user.notify(run_text::kCountingEvents, LineKind::Progress);
    return std::int64_t{countDataSourceRows(description, countColumn, filter, stop)};
  };
  options.stop = stop;
  options.progress = [&user](TrainingStep step, std::int64_t events) { listTrainingStep(user, step, events); };
  const std::vector<OrderItem> order = clusterSourceOrder(options.settings.sequence);
  std::optional<TrainedCluster> trained;
  std::optional<ClusterTrainingPublication> publication;
  try {
    // Every step up to the publication hears the Stop, also inside long reads, statements and
    // scripts without a stop check of their own, which then end with an error.
    const StopRequestScope stoppable(stop);
    const std::shared_ptr<DataSource> source =
        openDataSource(description, nullptr, nullptr, filter, order.empty() ? nullptr : &order, 0);
    if (isAborted(stop)) return std::nullopt;
    // The new model is saved with the schemas' new data, once they have learnt: until then the
    // cluster's baseline is the previous one, whatever stops or fails.
    options.deferSave = true;
    trained = trainCluster(*source, serializer, options);
    if (trained->outcome == TrainingOutcome::Stopped) return std::nullopt;
    // Closing ends a reading ahead, whose counts are then the source's.
    source->close();
    told.leftOut = source->linesLeftOut();
    if (told.leftOut.any()) user.notify(linesLeftOutText(told.leftOut), LineKind::Progress);
    told.clock = source->clockReadings();
    for (const std::wstring& clock : clockReadingsTexts(told.clock)) user.notify(clock, LineKind::Progress);
    if (trained->outcome == TrainingOutcome::Trained) {
      publication.emplace(*model.family(), model);
      schemas(model);
      if (isAborted(stop)) return std::nullopt;
    }
  } catch (...) {
    if (isAborted(stop)) return std::nullopt;
    throw;
  }
  // Past the last stop check the new baseline is published whole, out of the Stop's reach: what
  // fails now is a failure, whenever Stop was pressed.
  if (publication)
    publication->publish([&](const std::wstring& mark) {
      // The baseline names its run, which its record of the outcome is matched against.
      saveTrainedCluster(serializer, *trained, options.settings.training, mark, trainingStampOf(run));
    });
  return resultOf(model.displayName(), trained->outcome);
}

}  // namespace

void trainBaseline(const BaselineRun& run) {
  RunNotificator& notificator = run.notificator;
  ModelFamily::config& config = run.family.configuration();
  Clusterization clusterization;
  config.loadClusterization(clusterization);
  TimePeriod period;
  std::wstring dateColumn;
  config.loadTrainingDates(period, dateColumn);
  TrafficTypeConfig traffic;
  config.loadTrafficTypeConfig(traffic);
  const ClusterFilters around{createFilter(period, dateColumn), true, traffic.buildFilter()};

  notificator.notify(run_text::kStartTraining, LineKind::Phase);
  // One run for every cluster: each cluster's pages name it.
  const RunIdentity identity{newRunId(), trainingSourceText(run.family)};
  bool generated = false;
  try {
    // Reading the combinations of the clusterization columns hears the Stop inside its reads.
    const StopRequestScope stoppable(&notificator);
    generated = generateClusters({run.family, notificator, run.createCluster}, clusterization, around.window);
  } catch (...) {
    if (!notificator.isAborted()) throw;
  }
  if (!generated) {
    if (notificator.isAborted()) addStoppedRows(run, identity, run.family.modelsBegin(), run.family.modelsEnd(), false);
    return;
  }
  if (foundNoCombination(run.family, clusterization)) {
    // As an Analyze of a source without events: the run failed, and says so in the window and
    // the Status table, where the family stands for the clusters it does not have.
    const std::wstring details = joinedSentences(run_text::kNoDataFound, run_text::kNoClusterMade);
    run.results.push_back({run.family.name(), false, details});
    notificator.notify(run_text::kTrainFailed + details, LineKind::Progress);
    return;
  }
  // A refused run says why in the Status table too, after its message box has gone: the family
  // stands for its clusters, which are as they were.
  const auto refuse = [&](const wchar_t* text, const wchar_t* caption) {
    notificator.showMessage(text, caption);
    run.results.push_back({run.family.name(), false, run_text::kTrainFailed + std::wstring(text)});
  };
  DataSourceDescription description;
  if (!config.loadDataSource(description, true, false))
    return refuse(run_text::kNoTrainingSource, run_text::kNoTrainingSourceCaption);
  CustomSchemaMap schemaList;
  config.document()->loadCustomSchemas(getModelsFolder(), schemaList);
  const bool builtIn = run.family.hasTypeName();
  if (builtIn) {
    CInterfaceChecker networks;
    config.loadAddressLists(networks);
    if (trustedNetworksMissing(networks.trusted, schemaList))
      return refuse(run_text::kTrustedNetworksMissing, run_text::kTrustedNetworksMissingCaption);
  }
  notificator.notify(run_text::kPleaseWait, LineKind::Progress);
  notificator.notify(run_text::kMayTakeLong, LineKind::Progress);

  std::optional<SchemaServices> services;
  const SchemaStep schemas = [&](const ConcreteModel& model) {
    if (schemaList.empty()) return;
    if (!services)
      services = run.schemaServices ? run.schemaServices()
                                    : installedSchemaServices(run.family.parentFolder(), run.family.name());
    trainSchemas(*services, model.clusterGUID(), schemaList, notificator);
  };

  // Creating clusters changes the family's set; the run trains those present now.
  const std::vector<ConcreteModelPtr> models(run.family.modelsBegin(), run.family.modelsEnd());
  for (auto it = models.begin(); it != models.end(); ++it) {
    const ConcreteModelPtr& model = *it;
    notificator.showElapsedTime(true);
    if (notificator.isAborted()) return addStoppedRows(run, identity, it, models.end(), false);
    if (!builtIn) notificator.notify(run_text::kClusterLine + model->displayName(), LineKind::Phase);
    std::optional<TrainResult> row;
    SourceTold told;
    try {
      row = trainModel(*model, description, around, notificator, &notificator, schemas, told, identity);
    } catch (...) {
      // The Status table says which cluster failed and why, as the progress window does; a
      // refused run otherwise leaves the table empty. The run ends here: said here, the failure
      // shows also when Stop was pressed meanwhile (a publication that failed after the last
      // check is no stop). Every cluster after it has its row too, as after a stop: the table
      // must not read as if the family had only the clusters it names.
      const std::wstring failure = run_text::kTrainFailed + runFailureText(std::current_exception());
      addRow(run, identity, *model, {model->displayName(), false, failure});
      notificator.notify(failure, LineKind::Progress);
      for (auto next = std::next(it); next != models.end(); ++next)
        addRow(run, identity, **next, notRunAfterFailureRow(**next, shownClusterName(*model)));
      return;
    }
    if (!row) {
      reportStoppedModel(*model, notificator);
      return addStoppedRows(run, identity, it, models.end(), true);
    }
    reportTrainedModel(*model, *row, notificator);
    addRow(run, identity, *model, rowWithSourceTold(*row, told));
  }
  if (!builtIn) notificator.notify(run_text::kEndTraining, LineKind::Progress);
}

void runBaselineWorker(const BaselineRun& run) {
  try {
    trainBaseline(run);
  } catch (...) {
    // What a stop cut short outside a cluster's training (the clusters' generation) is no failure.
    if (!run.notificator.isAborted())
      run.notificator.notify(run_text::kTrainFailed + runFailureText(std::current_exception()), LineKind::Progress);
  }
  run.notificator.finish();
}

void trainSingleCluster(const TrainingScope& scope, ConcreteModel& model, std::vector<TrainResult>& rows,
                        RunNotificator* notificator) {
  SimpleNotificator silent;
  RunNotificator& user = notificator ? *notificator : silent;
  DataSourceDescription description;
  if (!scope.family->configuration().loadDataSource(description, true, false)) {
    user.showMessage(run_text::kNoTrainingSource, run_text::kNoTrainingSourceCaption);
    return;
  }
  const SchemaStep schemas = [&](const ConcreteModel& trained) {
    CustomSchemaMap schemaList;
    trained.serializer().loadCustomSchemas(getModelsFolder(), schemaList);
    if (schemaList.empty()) return;
    const ModelFamily& family = *scope.family;
    trainSchemas(installedSchemaServices(family.parentFolder(), family.name()), trained.clusterGUID(), schemaList,
                 user);
  };
  user.showElapsedTime(true);
  user.notify(run_text::kClusterLine + model.displayName(), LineKind::Phase);
  // The cluster's page says how its last training ended, this one's whatever way it ends.
  const RunIdentity identity{newRunId(), trainingSourceText(*scope.family)};
  SourceTold told;
  std::optional<TrainResult> row;
  try {
    row = trainModel(model, description, {scope.filter, false, nullptr}, user, notificator, schemas, told, identity);
  } catch (...) {
    recordTrainingOutcome(model,
                          {model.displayName(), false, run_text::kTrainFailed + runFailureText(std::current_exception())},
                          identity, user);
    throw;
  }
  if (!row) {
    reportStoppedModel(model, user);
    recordTrainingOutcome(model, stoppedRow(model, true), identity, user);
    return;
  }
  reportTrainedModel(model, *row, user);
  rows.push_back(rowWithSourceTold(*row, told));
  recordTrainingOutcome(model, rows.back(), identity, user);
}

void runRetrainingWorker(const TrainingScope& scope, ConcreteModel& model, std::vector<TrainResult>& rows,
                         RunNotificator& notificator) {
  try {
    trainSingleCluster(scope, model, rows, &notificator);
  } catch (...) {
    notificator.notify(run_text::kTrainFailed + runFailureText(std::current_exception()), LineKind::Progress);
  }
  notificator.finish();
}

}  // namespace orvane
