// The children of a report's scope node: one results node per cluster model, in the order given,
// each showing that cluster's results in the report. GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include "analysis/store/model_tree.h"
#include "console/shell/delegation_base.h"

namespace orvane {

// What a report asks of its cluster node: the cluster it shows (the same object as the
// family's), so that the node goes when the cluster does.
class ReportClusterNode {
 public:
  virtual ~ReportClusterNode() = default;
  virtual const ConcreteModelPtr& clusterModel() const = 0;
};

// The nodes of report for models, in their order; each node is a ReportClusterNode. The family
// must outlive the nodes.
std::vector<std::shared_ptr<DelegationBase>> makeReportClusterNodes(const ModelFamilyPtr& family,
                                                                   const ClassificationPtr& report,
                                                                   const std::vector<ConcreteModelPtr>& models);

}  // namespace orvane
