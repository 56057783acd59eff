// ConcreteModelNode: one cluster of a report in the scope tree. Its result view is the cluster's
// results view (classif_results_controller.h), on a new RichSplitter each time the node is
// shown; hiding the node saves the chart views and closes the results database. GUI thread
// only.
#pragma once

#include <memory>

#include "analysis/store/model_tree.h"
#include "console/pages/results/classif_results_controller.h"
#include "console/nodes/page_node.h"
#include "console/nodes/report_cluster_nodes.h"

namespace orvane {

class ConcreteModelNode : public PageNode<ClassifResultsController>, public ReportClusterNode {
 public:
  ConcreteModelNode(ClassificationPtr report, ConcreteModelPtr model, ClassifResultsServices services);

  std::wstring GetDisplayName(int column) override;
  Guid GetNodeType() const override;
  int GetBitmapIndex() const override { return kClosedFolderImage; }
  HRESULT OnShow(IConsole2* console, bool show, ScopeItem item) override;

  const ConcreteModelPtr& clusterModel() const override { return model_; }

 private:
  ConcreteModelPtr model_;
};

// What the console's results views use: the rows of the stored results, classification behind
// the progress window and the filter editor over the view's window.
ClassifResultsServices consoleResultsServices();

}  // namespace orvane
