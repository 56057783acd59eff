#include "console/runs/cluster_classification_run.h"

#include <optional>

#include "analysis/datasource/data_source.h"
#include "analysis/datasource/source_factory.h"
#include "analysis/filter/time_window_filter.h"
#include "analysis/runs/cluster_classification.h"
#include "analysis/runs/cluster_classification_results.h"
#include "analysis/runs/cluster_source_order.h"
#include "analysis/runs/distinct_events_summary.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/model_tree.h"
#include "analysis/store/settings_paths.h"
#include "analysis/store/store_loan.h"
#include "analysis/store/unfinished_results.h"
#include "console/runs/run_failure.h"
#include "console/runs/run_strings.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"
#include "platform/ui/qt_text.h"

namespace orvane {

namespace {

constexpr const wchar_t* kScriptPrefix = L"script:";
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

// Hands the store to each trained schema; false when the user chose to stop at an untrained one.
bool classifyWithSchemas(const ClusterClassificationRun& run, const CustomSchemaMap& schemas,
                         ClassifiedEventsInJetDB& store, SchemaAnswer& answer) {
  RunNotificator& notificator = run.notificator;
  ModelFamily& family = *run.model.family();
  const SchemaServices services =
      run.schemaServices ? run.schemaServices() : installedSchemaServices(family.parentFolder(), family.name());
  const StoreLoan loan(store);
  ComPtr<Dispatch> target = services.createTarget();
  putProperty(*target, L"modelFolder", getProperty(*services.model, L"modelFolder"));
  putProperty(*target, L"targetFolder", Variant(run.report.folderPath()));
  putProperty(*target, L"modelName", getProperty(*services.model, L"name"));
  putProperty(*target, L"clusterGUID", Variant(run.model.clusterGUID()));
  putProperty(*target, L"impl_rawJetTarget", Variant(loan.handle()));

  for (const auto& [moniker, properties] : schemas) {
    if (notificator.isAborted()) return true;
    ComPtr<Dispatch> schema;
    try {
      ScriptObjectSettings settings{moniker, {}};
      settings.properties.entries.assign(properties.begin(), properties.end());
      schema = services.bindSchema(settings);
      const std::wstring path = moniker.rfind(kScriptPrefix, 0) == 0 ? moniker.substr(std::char_traits<wchar_t>::length(kScriptPrefix)) : moniker;
      putProperty(*schema, L"yourFullPath", Variant(path));
      putProperty(*schema, L"model", Variant::fromDispatch(ComPtr<Unknown>(services.model)));
      putProperty(*schema, L"target", Variant::fromDispatch(ComPtr<Unknown>(target)));
    } catch (const ComError&) {
      continue;  // a schema that cannot be bound or given its properties is left out
    }
    const bool trained = toBool(getProperty(*schema, L"trained"));
    const std::wstring name = toText(getProperty(*schema, L"name"));
    if (trained) {
      try {
        listSchemaNote(notificator, callMethod(*schema, L"classify"));
      } catch (const ComError&) {
        // A schema's own failure does not end the run: the kernel's results stand, and the
        // line says which analysis is missing from them.
        notificator.notify(run_text::kSchemaFailed + name + L": " + runFailureText(std::current_exception()),
                           LineKind::Progress);
      }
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
      return false;
    }
    notificator.notify(run_text::kSkipSchema + name, LineKind::Progress);
  }
  return true;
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
  ClassificationSettings classification;
  config.loadClassificationSettings(classification, run.report, &model);
  const EventFilterClausePtr filter = sourceFilter(model, config, classification);
  const std::vector<OrderItem> order = clusterSourceOrder(settings.sequence);
  const std::shared_ptr<DataSource> source =
      openDataSource(description, nullptr, nullptr, filter, order.empty() ? nullptr : &order, -1);

  PrecedentSet precedents;
  serializer.loadPrecedents(precedents);
  FieldDescriptors fields;
  source->fieldDescriptors(fields);
  const RawColumnSet sourceColumns(fields, settings.columns);
  EventRuleList rules;
  serializer.loadTrainingRules(rules, settings.columns, &sourceColumns);
  CustomSchemaMap schemas;
  serializer.loadCustomSchemas(getModelsFolder(), schemas);

  ClusterClassificationOptions options;
  options.topmost = classificationTopmostSettings(classification.topmostMode);
  // The schemas leave an analyst's mark and a rule's verdict standing, so they must find in the
  // results which events a precedent or a rule decided, whether or not principal variables are
  // shown there.
  if (!schemas.empty()) options.topmost.withReasons = 1;
  options.exhaustiveSearch = classification.useExhaustiveSearch;
  options.schemasFollow = !schemas.empty();
  options.maxEvents = classification.maxEvents;
  options.precedents = &precedents;
  options.rules = &rules;
  options.stop = &notificator;

  auto results = std::make_shared<ClusterClassificationResults>(run.report, model, settings.columns, singleEvent);
  bool nothingRated = false;
  std::int32_t kept = 0;  // events the results hold when a stop ends the run
  const RawColumnSet storeColumns = classificationStoreColumns(fields, settings.columns, options);
  // The new results are built beside the previous ones and put over them at the end: a run
  // that fails or is cut leaves the previous results as they were.
  UnfinishedResults unfinished(results->databasePath());
  const bool ended = [&] {
    auto store = results->createEventStoreAt(unfinished.path(), &storeColumns, fields);
    if (notificator.isAborted()) return false;
    const ClusterClassification classified =
        classifyCluster(*source, settings, trainedModel ? &*trainedModel : nullptr, *store, options);
    kept = store->count;
    if (classified.stopped) return false;
    result.classified = classified.classified;
    nothingRated = !trained && classified.classified > 0 && classified.rated == 0;

    SchemaAnswer answer = SchemaAnswer::NotAsked;
    bool summarize = options.exhaustiveSearch && !schemas.empty();
    if (!schemas.empty() && !classifyWithSchemas(run, schemas, *store, answer)) summarize = false;
    if (notificator.isAborted()) return false;
    store.reset();
    return !summarize || summarizeDistinctEvents(unfinished.path(), results->mainTable(), settings.columns,
                                                 classification.maxEvents, &notificator);
  }();
  // A stopped run's results are what its finished batches wrote, as a stop has always left them.
  unfinished.publish();
  if (!ended) {
    // "Aborted by user" follows; this says what the stop left.
    const std::wstring left = kept > 0 ? fromQString(toQString(run_text::kStoppedResultsKept).arg(kept))
                                       : std::wstring(run_text::kStoppedNothingKept);
    notificator.notify(run_text::kModelLine + shownClusterName(model) + run_text::kModelLineSeparator + left,
                       LineKind::Progress);
    return result;
  }

  result.stopped = false;
  result.results = results;
  notificator.showElapsedTime(false);
  // Events that are all "n/a" are no completed analysis.
  const bool completed = result.classified > 0 && !nothingRated;
  const std::wstring outcome = completed            ? run_text::kAnalysisCompleted
                               : result.classified > 0 ? run_text::kNothingRated
                                                       : run_text::kNoDataFound;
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
  if (mailing.exportAndMail) mailClusterResults(run.report, model, mailing, notificator, run.mailTimeouts);
  return result;
}

ClusterClassificationRunResult runClassificationWorker(const ClusterClassificationRun& run) {
  ClusterClassificationRunResult result;
  try {
    result = classifyReportCluster(run);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    run.notificator.notify(
        (isStopOf(error, run.notificator) ? L"" : run_text::kClassificationFailed) + runFailureText(error),
        LineKind::Progress);
  }
  run.notificator.finish();
  return result;
}

}  // namespace orvane
