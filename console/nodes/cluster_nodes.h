// The nodes of a family's clusters: "Clusters" (ClusterizationNode) under "Baseline Settings",
// whose page splits the family into clusters and which has one TrainedClusterNode child per
// cluster model, in the family's order; each of those shows what its cluster learnt and offers
// to retrain it or to drop its training ("Clean Model"). Clusters are made and deleted through
// the family's node, which tells this node of each. GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "analysis/store/model_tree.h"
#include "console/pages/clusters/clusterization_page.h"
#include "console/pages/clusters/trained_cluster_page.h"
#include "console/nodes/model_family_nodes.h"
#include "console/nodes/page_node.h"

namespace orvane {

class TrainedClusterNode : public PageNode<TrainedClusterController> {
 public:
  static constexpr long kCleanModelCommand = 1001;

  // retrain and showEvent: empty for the progress window and the "Event Properties" dialog.
  explicit TrainedClusterNode(ConcreteModelPtr model, ClusterRetrainer retrain = {}, BasisEventViewer showEvent = {});

  const ConcreteModelPtr& model() const noexcept { return model_; }

  // The cluster's name; the family's for the one cluster of a family that does not clusterize.
  std::wstring GetDisplayName(int column) override;
  Guid GetNodeType() const override;
  int GetBitmapIndex() const override { return kClosedFolderImage; }
  // "Clean Model" in the console's task group.
  HRESULT OnAddMenuItems(IContextMenuCallback* callback, long* allowed) override;
  // "Clean Model": asks, and on Yes drops the cluster's training and its results in every
  // report, then shows the page again (when it is shown).
  HRESULT OnMenuCommand(IConsole2* console, IConsoleNameSpace2* nameSpace, long commandId,
                        IDataObject* data) override;

 private:
  ConcreteModelPtr model_;
};

class ClusterizationNode : public PageNode<ClusterizationController>, public ClusterNodeOwner {
 public:
  // editing: empty for the family's node above this one (found through the parents).
  explicit ClusterizationNode(ModelFamilyPtr family, ClusterEditing editing = {});

  std::wstring GetDisplayName(int column) override;
  Guid GetNodeType() const override;
  int GetBitmapIndex() const override { return kClosedFolderImage; }
  int GetChildCount() const override { return children_.count(); }
  // Always: the family's clusters are made after the node is shown, by its baseline or its page,
  // and come under it only once it has been expanded.
  bool MayHaveChildren() const override { return true; }
  ScopeItem GetChildScopeItem(const DelegationBase* child) const override { return children_.itemOf(child); }
  // Its page is a splitter when the family has a training source; otherwise the warning and the
  // default list.
  HRESULT OnExpand(IConsoleNameSpace2* nameSpace, IConsole2* console, ScopeItem item) override;

  // A node for the new cluster, inserted when this node has been expanded.
  void addClusterNode(const ConcreteModelPtr& model) override;
  // Its node goes, with its scope item.
  void removeClusterNode(const ConcreteModelPtr& model) override;

  const ScopeChildren& children() const noexcept { return children_; }

 private:
  // editing, with what it lacks done through the family's node above node.
  static ClusterEditing throughFamilyNode(ClusterizationNode* node, ClusterEditing editing);
  ModelFamilyNode* familyNode() const;

  ModelFamilyPtr family_;
  ScopeChildren children_;
  IConsoleNameSpace2* nameSpace_ = nullptr;
  ScopeItem item_ = 0;
};

}  // namespace orvane
