#include "console/runs/training_with_progress.h"

#include <exception>

namespace orvane {

std::vector<TrainResult> trainWithProgress(QWidget* parent, ModelFamily& family, const ClusterCreator& createCluster,
                                           SteadyClock clock) {
  ProgressDialog dialog(parent, std::move(clock));
  std::vector<TrainResult> results;
  const ClusterCreator onGuiThread = [&dialog, &createCluster](const SingleClusterPtr& definition,
                                                               const std::wstring& miscName) {
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        &dialog,
        [&] {
          try {
            createCluster(definition, miscName);
          } catch (...) {
            failure = std::current_exception();
          }
        },
        Qt::BlockingQueuedConnection);
    if (failure) std::rethrow_exception(failure);
  };
  dialog.run([&](RunNotificator& notificator) { runBaselineWorker({family, notificator, onGuiThread, results}); });
  return results;
}

}  // namespace orvane
