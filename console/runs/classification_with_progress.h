// "Analyze" of one cluster behind the progress window: the classification works on the
// window's worker while the user watches; the question about an untrained schema is asked
// over the owner taken here, on the GUI thread. The result is handed over when the window has
// closed.
#pragma once

#include "console/runs/cluster_classification_run.h"
#include "console/runs/progress_dialog.h"

class QWidget;

namespace orvane {

ClusterClassificationRunResult classifyWithProgress(QWidget* parent, Classification& report, ConcreteModel& model,
                                                    SteadyClock clock = {});

}  // namespace orvane
