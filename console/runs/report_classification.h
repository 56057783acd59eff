// The report's own "Analyze": every trained cluster of the family classified in turn into the
// report, one result row per cluster (its name, whether it succeeded, and what happened, with
// the lines of the source the cluster's reading left out as damaged). A
// cluster's failure is its row's; the run goes on with the next. A stop ends the run at once:
// the cluster it cut gets a row "Stopped" saying what its results keep and which analyses the
// stop cut; the remaining clusters get no row, and the run no closing line.
#pragma once

#include <vector>

#include "console/runs/baseline_training.h"
#include "console/runs/cluster_classification_run.h"
#include "console/runs/progress_dialog.h"

class QWidget;

namespace orvane {

struct ReportClassificationRun {
  Classification& report;
  ModelFamily& family;
  RunNotificator& notificator;
  QWidget* questionOwner = nullptr;
  UntrainedSchemaQuestion askAboutUntrainedSchema = {};
  std::function<SchemaServices()> schemaServices = {};
  MailTimeouts mailTimeouts = {};
};

// The run itself on the calling thread; failures outside a cluster propagate.
std::vector<TrainResult> classifyAllClusters(const ReportClassificationRun& run);

// The run behind the progress window, parented to parent: a failure outside a cluster is the
// line "Classification failed: " and its text. The rows are handed over when the window closed.
std::vector<TrainResult> classifyReportWithProgress(QWidget* parent, Classification& report, ModelFamily& family,
                                                    SteadyClock clock = {});

}  // namespace orvane
