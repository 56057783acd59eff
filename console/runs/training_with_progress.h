// "Create Baseline" behind the progress window: the training run works on the window's worker
// while the user watches; clusters are created on the GUI thread (the worker waits), so the
// scope tree changes only there. The result rows are handed over when the window has closed.
#pragma once

#include <vector>

#include "console/runs/baseline_training.h"
#include "console/runs/progress_dialog.h"

class QWidget;

namespace orvane {

std::vector<TrainResult> trainWithProgress(QWidget* parent, ModelFamily& family, const ClusterCreator& createCluster,
                                           SteadyClock clock = {});

// Retraining one cluster behind the same window; its result rows once the window has closed.
std::vector<TrainResult> retrainWithProgress(QWidget* parent, const TrainingScope& scope, ConcreteModel& model,
                                             SteadyClock clock = {});

}  // namespace orvane
