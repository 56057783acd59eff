// The scope nodes that show a data-source page: DataSourceNode ("Data Sources"), which owns the
// page's controller, and DataSourceNodeHolder, the base of the nodes that lend it their result
// view: "Baseline Settings" (the family's training source) and, later, each report. GUI thread
// only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "analysis/store/model_tree.h"
#include "console/pages/baseline/data_and_analysis_controller.h"
#include "console/pages/data_source/data_source_controller.h"
#include "console/runs/cluster_generation.h"
#include "console/nodes/model_family_nodes.h"
#include "console/nodes/page_node.h"

namespace orvane {

// Its page is a RichSplitter, created anew each time the page is shown.
class DataSourceNode : public PageNode<DataSourceController> {
 public:
  // The family must outlive the node.
  DataSourceNode(ModelFamily& family, ClassificationPtr report, bool forTraining);

  std::wstring GetDisplayName(int column) override;
  Guid GetNodeType() const override;
  int GetBitmapIndex() const override { return kClosedFolderImage; }
};

class DataSourceNodeHolder : public DelegationBase {
 public:
  DataSourceNodeHolder(ModelFamily& family, ClassificationPtr report, bool forTraining)
      : page_(family, std::move(report), forTraining) {}

  HRESULT GetResultViewType(std::wstring& viewType, long& options) override {
    return page_.GetResultViewType(viewType, options);
  }
  HRESULT OnInitOCX(const ComPtr<Dispatch>& control) override { return page_.OnInitOCX(control); }

  DataSourceNode& dataSourceNode() noexcept { return page_; }

 private:
  DataSourceNode page_;
};

// "Baseline Settings": one page with the family's training source and period, its baseline
// settings with "Create Baseline" and, for a built-in model type, its analysis configuration;
// above the pages a custom model is shaped on. "Create Baseline" trains behind the progress
// window, parented to the window the page is shown in, and makes clusters through
// createCluster (the family node's, so that the scope tree shows them). Clusters the family
// gains or loses are passed on to the children that show clusters ("Clusters").
class BaselineSettingsNode : public DataSourceNodeHolder, public ClusterNodeOwner {
 public:
  BaselineSettingsNode(ModelFamilyPtr family, ClusterCreator createCluster,
                       std::vector<std::shared_ptr<DelegationBase>> children = {});

  std::wstring GetDisplayName(int column) override;
  Guid GetNodeType() const override;
  int GetBitmapIndex() const override { return kClosedFolderImage; }
  int GetChildCount() const override { return children_.count(); }
  ScopeItem GetChildScopeItem(const DelegationBase* child) const override { return children_.itemOf(child); }
  HRESULT OnExpand(IConsoleNameSpace2* nameSpace, IConsole2* console, ScopeItem item) override;
  HRESULT OnInitOCX(const ComPtr<Dispatch>& control) override;
  void addClusterNode(const ConcreteModelPtr& model) override;
  void removeClusterNode(const ConcreteModelPtr& model) override;

  const ScopeChildren& children() const noexcept { return children_; }
  const std::shared_ptr<DataAndAnalysisController>& pageController() const noexcept { return page_; }

 private:
  ClusterCreator createCluster_;
  ScopeChildren children_;
  std::shared_ptr<DataAndAnalysisController> page_;
};

}  // namespace orvane
