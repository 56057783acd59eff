/*
 * Runs one cluster's classification on the progress window's worker thread, and returns what that
 * worker produced once the window's run is over.
 */
#include "console/runs/classification_with_progress.h"

#include "console/runs/schema_interruption_dialog.h"

namespace orvane {

ClusterClassificationRunResult classifyWithProgress(QWidget* parent, Classification& report, ConcreteModel& model,
                                                    SteadyClock clock) {
  CNotificatorDlg dialog(parent, std::move(clock));
  ClusterClassificationRunResult result;
  dialog.run([&](RunNotificator& notificator) {
    // Untrained-schema questions go to askAboutUntrainedSchema, with parent as the owner.
    ClusterClassificationRun run{report, model, notificator, parent, askAboutUntrainedSchema};
    result = runClassificationWorker(run);
  });
  return result;
}

}  // namespace orvane
