/*
 * Makes one ConcreteModelNode per model, in the given order. Each node shares the report and the
 * console's results services.
 */
#include "console/nodes/report_cluster_nodes.h"

#include "console/nodes/concrete_model_node.h"

namespace orvane {

std::vector<std::shared_ptr<DelegationBase>> makeReportClusterNodes(const ModelFamilyPtr&,
                                                                   const ClassificationPtr& report,
                                                                   const std::vector<ConcreteModelPtr>& models) {
  std::vector<std::shared_ptr<DelegationBase>> nodes;
  nodes.reserve(models.size());
  for (const auto& model : models)
    nodes.push_back(std::make_shared<ConcreteModelNode>(report, model, consoleResultsServices()));
  return nodes;
}

}  // namespace orvane
