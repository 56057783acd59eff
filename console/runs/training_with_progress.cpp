#include "console/runs/training_with_progress.h"

namespace orvane {

std::vector<TrainResult> trainWithProgress(QWidget* parent, ModelFamily& family, const ClusterCreator& createCluster,
                                           SteadyClock clock) {
  ProgressDialog dialog(parent, std::move(clock));
  std::vector<TrainResult> results;
  const ClusterCreator onGuiThread = [&dialog, &createCluster](const SingleClusterPtr& definition,
                                                               const std::wstring& miscName) {
    dialog.callOnGuiThread([&] { createCluster(definition, miscName); });
  };
  dialog.run([&](RunNotificator& notificator) { runBaselineWorker({family, notificator, onGuiThread, results}); });
  return results;
}

}  // namespace orvane
