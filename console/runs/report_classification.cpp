#include "console/runs/report_classification.h"

#include "analysis/store/model_tree.h"
#include "console/runs/run_failure.h"
#include "console/runs/run_notes_text.h"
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
  // Every cluster gets its row, the ones a stop came before too: a report whose second cluster
  // was never reached must not read as complete.
  const auto stoppedBefore = [&](auto next) {
    for (; next != run.family.modelsEnd(); ++next) rows.push_back(notAnalyzedRow(**next));
    return rows;
  };
  for (auto it = run.family.modelsBegin(); it != run.family.modelsEnd(); ++it) {
    if (notificator.isAborted()) return stoppedBefore(it);
    ConcreteModel& model = **it;
    TrainResult row{model.displayName(), false, run_text::kClusterNotTrained};
    if (model.isTrained()) {
      try {
        ClusterClassificationRun cluster{run.report, model, notificator, run.questionOwner,
                                         run.askAboutUntrainedSchema, run.schemaServices, run.mailTimeouts,
                                         true};
        const ClusterClassificationRunResult result = classifyReportCluster(cluster);
        if (result.stopped && notificator.isAborted()) {
          // The table says what the stop cut of the cluster it ended.
          row.stopped = true;
          row.details = withLinesLeftOut(result.stopDetails, result.linesLeftOut);
          rows.push_back(std::move(row));
          return stoppedBefore(std::next(it));
        }
        // A run that read no event failed, whatever its source left out.
        row.successful = result.classified > 0;
        row.details = withLinesLeftOut(row.successful ? run_text::kAnalysisCompleted : noEventsText(),
                                       result.linesLeftOut);
        row.mail = result.mail;
        if (row.mail.kind != MailOutcome::Kind::None) row.details = joinedSentences(row.details, mailOutcomeText(row.mail));
      } catch (...) {
        row.details = runFailureText(std::current_exception());
      }
    }
    rows.push_back(std::move(row));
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
