// The children of a report's scope node: one node per cluster model of the family, in cluster
// order, each showing that cluster's results in the report. GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include "analysis/store/model_tree.h"
#include "console/shell/delegation_base.h"

namespace orvane {

// The family must outlive the nodes.
std::vector<std::shared_ptr<DelegationBase>> makeReportClusterNodes(const ModelFamily& family,
                                                                    const ClassificationPtr& report);

}  // namespace orvane
