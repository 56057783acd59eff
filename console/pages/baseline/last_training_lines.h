// What the "Baseline Settings" page says above its lower list of how the last training of each
// cluster of the family ended (run_outcome_record.h), so that after a restart, too, nothing
// reads as if every cluster kept a baseline of the same run: for the family's one cluster a
// line with when it ended, what it read and its outcome; for several, the outcomes of one run
// under one line naming it, or each cluster's own when they were of different runs, up to
// kShownClusterOutcomes of them and a line counting the rest. Clusters without a record (never
// trained since records were kept) are left out; a record that does not read says why.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "analysis/store/run_outcome_record.h"

namespace orvane {

class ConcreteModel;
class ModelFamily;

inline constexpr std::size_t kShownClusterOutcomes = 8;

struct ClusterTrainingOutcome {
  std::wstring cluster;
  std::optional<RunOutcomeRecord> record;
  std::wstring unreadable;  // why the record does not read; "" when it does
};

// clusters in the family's order; a single one is the family's only cluster.
std::vector<std::wstring> lastTrainingLines(const std::vector<ClusterTrainingOutcome>& clusters);
// The same of the family's records, as they are on disk now.
std::vector<std::wstring> lastTrainingLines(const ModelFamily& family);
// The outcome of one cluster as its record on disk gives it (a cluster's own page).
ClusterTrainingOutcome lastTrainingOf(const ConcreteModel& model);

}  // namespace orvane
