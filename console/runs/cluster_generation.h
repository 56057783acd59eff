// Before a baseline is trained, its family gets its clusters: one for a family that does not
// clusterize, the configured definitions (and the miscellaneous cluster) for one that lists
// them, or one per distinct combination of the clusterization columns in the training period.
// Clusters are created through the caller (the family's scope node, so the tree shows them);
// those created stay even when the run stops later.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "analysis/filter/event_filter_clause.h"
#include "analysis/store/cluster_definition.h"
#include "console/runs/run_notificator.h"

namespace orvane {

class ModelFamily;

// The Clusters page lists this many rows; more combinations are asked about first.
inline constexpr std::int64_t kClustersPageRows = 1000;

// Creates a cluster for the definition (the miscellaneous one, named miscName, when it is
// null); from a worker it waits until the GUI thread has done it.
using ClusterCreator = std::function<void(const SingleClusterPtr& definition, const std::wstring& miscName)>;

struct ClusterGeneration {
  ModelFamily& family;
  RunNotificator& notificator;
  ClusterCreator createCluster;
};

// Whether the family's clusters are the combinations of the clusterization columns found in the
// training period (rather than none, or the configured definitions).
bool clustersFromData(const Clusterization& clusterization);

// False when the run is to end: stopped, no training source, or the user did not want that
// many clusters.
bool generateClusters(const ClusterGeneration& run, const Clusterization& clusterization,
                      const EventFilterClausePtr& timeFilter);

}  // namespace orvane
