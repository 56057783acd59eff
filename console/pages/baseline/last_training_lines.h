// What the "Baseline Settings" page says above its lower list of how the last training of each
// cluster of the family ended (run_outcome_record.h), so that after a restart, too, nothing
// reads as if every cluster kept a baseline of the same run: for the family's one cluster a
// line with when it ended, what it read and its outcome; for several, the outcomes of one run
// under one line naming it, or each cluster's own when they were of different runs, up to
// kShownClusterOutcomes of them and a line counting the rest. A record is shown only beside the
// baseline it was kept beside (run_outcome_record.h): a cluster whose baseline names a run that
// kept no record beside it (one cut before keeping it, or replaced by another process's
// training) says that its last training was not recorded, and when its baseline was saved.
// Clusters without a record and a baseline naming its run (never trained since records were
// kept) are left out; a record that does not read says why.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "analysis/store/run_outcome_record.h"
#include "analysis/store/serializer.h"

namespace orvane {

class ConcreteModel;
class ModelFamily;

inline constexpr std::size_t kShownClusterOutcomes = 8;

struct ClusterTrainingOutcome {
  std::wstring cluster;
  std::optional<RunOutcomeRecord> record;  // the record kept beside the baseline in place
  std::wstring unreadable;  // why the record does not read; "" when it does
  // The baseline in place when no record speaks of it: its run kept none.
  std::optional<TrainingStamp> notRecorded = std::nullopt;
};

// clusters in the family's order; a single one is the family's only cluster.
std::vector<std::wstring> lastTrainingLines(const std::vector<ClusterTrainingOutcome>& clusters);
// The same of the family's records, as they are on disk now.
std::vector<std::wstring> lastTrainingLines(const ModelFamily& family);
// The outcome of one cluster as its record on disk gives it (a cluster's own page).
ClusterTrainingOutcome lastTrainingOf(const ConcreteModel& model);

}  // namespace orvane
