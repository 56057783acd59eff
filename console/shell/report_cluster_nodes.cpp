#include "console/shell/report_cluster_nodes.h"

namespace orvane {

std::vector<std::shared_ptr<DelegationBase>> makeReportClusterNodes(const ModelFamilyPtr&, const ClassificationPtr&,
                                                                   const std::vector<ConcreteModelPtr>&) {
  // The results view of a cluster is not built yet: the report shows no cluster nodes.
  return {};
}

}  // namespace orvane
