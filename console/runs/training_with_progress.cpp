/*
 * Runs the baseline training, or the retraining of one cluster, on the progress window's worker.
 * The worker fills a local vector through a reference, and that vector is returned once run has
 * come back.
 */
#include "console/runs/training_with_progress.h"

namespace orvane {

std::vector<TrainResult> trainWithProgress(QWidget* parent, ModelFamily& family, const ClusterCreator& createCluster,
                                           SteadyClock clock) {
  CNotificatorDlg dialog(parent, std::move(clock));
  std::vector<TrainResult> results;
  // Marshals each creation to the GUI thread; the worker waits there, so the captured references
  // stay valid for the call.
  const ClusterCreator onGuiThread = [&dialog, &createCluster](const SingleClusterPtr& definition,
                                                               const std::wstring& miscName) {
    dialog.callOnGuiThread([&] { createCluster(definition, miscName); });
  };
  dialog.run([&](RunNotificator& notificator) { runBaselineWorker({family, notificator, onGuiThread, results}); });
  return results;
}

std::vector<TrainResult> retrainWithProgress(QWidget* parent, const TrainingScope& scope, ConcreteModel& model,
                                             SteadyClock clock) {
  CNotificatorDlg dialog(parent, std::move(clock));
  std::vector<TrainResult> rows;
  dialog.run([&](RunNotificator& notificator) { runRetrainingWorker(scope, model, rows, notificator); });
  return rows;
}

}  // namespace orvane
