#include "console/runs/report_classification.h"

#include "analysis/store/model_tree.h"
#include "console/runs/run_failure.h"
#include "console/runs/run_strings.h"
#include "console/runs/schema_interruption_dialog.h"

namespace orvane {

namespace {

// The row of a cluster a Stop came before: a trained one was not analyzed, so its results are
// as they were; an untrained one would not have been either.
TrainResult notAnalyzedRow(const ConcreteModel& model) {
  if (!model.isTrained()) return {model.displayName(), false, run_text::kClusterNotTrained};
  return {model.displayName(), false, run_text::kClusterNotAnalyzedByStop, true};
}

}  // namespace

std::vector<TrainResult> classifyAllClusters(const ReportClassificationRun& run) {
  RunNotificator& notificator = run.notificator;
  std::vector<TrainResult> rows;
  notificator.notify(run_text::kStartClassification, LineKind::Phase);
  // One run for every cluster: each cluster's outcome and results name it.
  const RunIdentity identity{newRunId(), analyzeSourceText(run.family, run.report)};
  const auto add = [&](const ConcreteModel& model, TrainResult row) {
    recordAnalyzeOutcome(run.report, model, row, identity, notificator);
    rows.push_back(std::move(row));
  };
  // Every cluster gets its row, the ones a stop came before too: a report whose second cluster
  // was never reached must not read as complete, now or on the cluster's page later.
  const auto stoppedBefore = [&](auto next) {
    for (; next != run.family.modelsEnd(); ++next) add(**next, notAnalyzedRow(**next));
    return rows;
  };
  for (auto it = run.family.modelsBegin(); it != run.family.modelsEnd(); ++it) {
    if (notificator.isAborted()) return stoppedBefore(it);
    ConcreteModel& model = **it;
    if (!model.isTrained()) {
      add(model, {model.displayName(), false, run_text::kClusterNotTrained});
      continue;
    }
    ClusterClassificationRun cluster{run.report, model, notificator, run.questionOwner, run.askAboutUntrainedSchema,
                                     run.schemaServices, run.mailTimeouts, true};
    // A cluster's failure is its row's; the run goes on with the next.
    AnalyzedCluster analyzed = analyzeCluster(cluster, identity);
    rows.push_back(std::move(analyzed.row));
    if (rows.back().stopped) return stoppedBefore(std::next(it));
  }
  notificator.notify(run_text::kEndClassification, LineKind::Progress);
  return rows;
}

std::vector<TrainResult> classifyReportWithProgress(QWidget* parent, Classification& report, ModelFamily& family,
                                                    SteadyClock clock) {
  CNotificatorDlg dialog(parent, std::move(clock));
  std::vector<TrainResult> rows;
  dialog.run([&](RunNotificator& notificator) {
    try {
      rows = classifyAllClusters({report, family, notificator, parent, askAboutUntrainedSchema});
    } catch (...) {
      notificator.notify(run_text::kClassificationFailed + runFailureText(std::current_exception()),
                         LineKind::Progress);
    }
    notificator.finish();
  });
  return rows;
}

}  // namespace orvane
