// The report's own "Analyze": every trained cluster of the family classified in turn into the
// report, one result row per cluster (its name, whether it succeeded, and what happened, with
// the lines of the source the cluster's reading left out as damaged). A cluster's failure is
// its row's (one whose source held no event too: its results are as they were); the run goes
// on with the next. A stop ends the run at once: the cluster it cut gets a row "Stopped" saying
// what its results keep and which analyses the stop cut, each trained cluster after it a row
// "Stopped" saying that it was not analyzed and its results are as they were, and the run
// lists no closing line. Each row is kept as its cluster's last Analyze in the report
// (run_outcomes.h), one run id for all of them, which the results it publishes carry too.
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
