// "Create Baseline": the training run of a model family. It makes sure the family has its
// clusters, then trains each cluster in turn on the family's training source (the cluster's
// filter, the training period, the cluster's training filters and the traffic direction),
// appending one result row per cluster that reached an outcome. trainSingleCluster retrains
// one cluster on the calling thread for the trained cluster page.
//
// A cluster's new model is saved only after its analysis schemas have learnt from it, together
// with their new trained data (cluster_training_publication.h): a training stopped or failed
// anywhere, the schemas' step included, leaves the cluster's model and every schema's data as
// they were.
#pragma once

#include <string>
#include <vector>

#include "analysis/filter/event_filter_clause.h"
#include "analysis/store/run_outcome_record.h"
#include "console/runs/cluster_generation.h"
#include "console/runs/mail_outcome.h"
#include "console/runs/run_notificator.h"
#include "console/runs/schema_training.h"

namespace orvane {

class ConcreteModel;
class ModelFamily;

struct TrainResult {
  std::wstring name;
  bool successful = false;
  std::wstring details;
  // A run a Stop ended or came before (never successful): its status says so, not "Failed".
  bool stopped = false;
  // An Analyze's report mail (None for a training, or a report that does not mail): a successful
  // analysis whose mail failed says so in its status, and the details are followed by what
  // became of it.
  MailOutcome mail = {};
};

struct BaselineRun {
  ModelFamily& family;
  RunNotificator& notificator;
  ClusterCreator createCluster;
  std::vector<TrainResult>& results;
  // Made when the family has analysis schemas; empty: those of the installed modules.
  std::function<SchemaServices()> schemaServices = {};
};

// The run itself; each step of a cluster's training is listed as it starts (counting, reading,
// learning from N events, the copy for the schemas, each schema), and the lines of the source
// the training's reading left out as damaged (how many, where the first lies) once it has read
// them, which the cluster's row repeats after its outcome. A stop, heard in every step
// (inside long reads, statements and scripts too), ends it at once, and one inside a cluster's
// training lists one line saying that the cluster keeps the baseline it had (or that it has
// none yet). After a stop each cluster the run did not train has a row "Stopped" saying which
// baseline it keeps (the one it had before the run, or none): the one whose training the stop
// cut and every one after it (every cluster of the family, for a stop while the clusters were
// generated). Failures propagate, after a row for the cluster whose training failed ("Train
// failed: " and the reason as its details). A family split by the combinations of its
// clusterization columns whose data hold none (a first training over a file without events, or
// a period without any) made no cluster: the run fails with "No data found" and a row named
// after the family, and lists no "End training". Each cluster's row is kept as its last
// training for its pages (run_outcomes.h), with one run id for the run.
void trainBaseline(const BaselineRun& run);

// What the worker runs: trainBaseline, a failure listed as "Train failed: " and its text, and
// always the end of the run.
void runBaselineWorker(const BaselineRun& run);

// The family of a retraining and a filter of its own (the trained cluster page's period).
struct TrainingScope {
  ModelFamily* family = nullptr;
  EventFilterClausePtr filter;
};

// Retrains the cluster over the scope's filter (without the family's period, training filters
// or traffic direction), appending its row; a model without columns raises its error. Without a
// training source the notificator is told so and no row is added. A stop request (read at the
// stop points of a full run) ends it without a row, with the line of a full run's stop, and the
// cluster keeps its previous model and schemas' data. A null notificator: no lines, no stop.
// However it ends (a failure too), the cluster's page keeps its outcome as a full run's row.
void trainSingleCluster(const TrainingScope& scope, ConcreteModel& model, std::vector<TrainResult>& rows,
                        RunNotificator* notificator = nullptr);

// What the retraining worker runs: trainSingleCluster, a failure listed as "Train failed: " and
// its text, and always the end of the run.
void runRetrainingWorker(const TrainingScope& scope, ConcreteModel& model, std::vector<TrainResult>& rows,
                         RunNotificator& notificator);

}  // namespace orvane
