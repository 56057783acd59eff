#include "console/shell/report_cluster_nodes.h"

#include "console/pages/concrete_model_node.h"

namespace orvane {

std::vector<std::shared_ptr<DelegationBase>> makeReportClusterNodes(const ModelFamily& family,
                                                                    const ClassificationPtr& report) {
  std::vector<std::shared_ptr<DelegationBase>> nodes;
  for (auto model = family.modelsBegin(); model != family.modelsEnd(); ++model)
    nodes.push_back(std::make_shared<ConcreteModelNode>(report, *model, consoleResultsServices()));
  return nodes;
}

}  // namespace orvane
