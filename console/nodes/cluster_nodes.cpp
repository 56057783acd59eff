/*
 * Scope-tree nodes for a family's clusters. ClusterizationNode makes one TrainedClusterNode per
 * family model when it is constructed, then adds or removes children through addClusterNode and
 * removeClusterNode. Children reach the console tree on expansion through expandOnceAt. Creating
 * or deleting a cluster, when the caller supplies no callback, goes to the nearest ModelFamilyNode
 * above, which is looked up at call time. TrainedClusterNode's page uses default retrain and
 * event-viewer callbacks and offers "Clean Model".
 */
#include "console/nodes/cluster_nodes.h"

#include "console/pages/clusters/cluster_strings.h"
#include "console/pages/clusters/event_properties_dialog.h"
#include "console/runs/training_with_progress.h"
#include "idl/orvane_gui.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {
namespace {

constexpr Guid kClusterizationNodeType = guid("320521C8-69D2-4B91-8B7A-02C7AA4356CB");
constexpr Guid kTrainedClusterNodeType = guid("6B0E4F73-2C1D-4A8E-9E51-3D7F2B9C8A14");

// The page of model: retrain and showEvent, when empty, are the progress window and the "Event
// Properties" dialog.
std::shared_ptr<TrainedClusterController> trainedClusterPage(const ConcreteModelPtr& model, ClusterRetrainer retrain,
                                                             BasisEventViewer showEvent) {
  // The default retrain runs retrainWithProgress over the given scope and model and returns its
  // result.
  if (!retrain) retrain = [](QWidget* parent, const TrainingScope& scope, ConcreteModel& trained) {
    return retrainWithProgress(parent, scope, trained);
  };
  // The default viewer shows the event dialog over feeder, modally, through exec.
  if (!showEvent) showEvent = [](QWidget* parent, CEventPropsDlg_callback& feeder) {
    CEventPropsDlg dialog(feeder, true, parent);
    dialog.exec();
  };
  return std::make_shared<TrainedClusterController>(model, std::move(retrain), std::move(showEvent));
}

}  // namespace

// ---- one cluster ----

TrainedClusterNode::TrainedClusterNode(ConcreteModelPtr model, ClusterRetrainer retrain, BasisEventViewer showEvent)
    : PageNode(trainedClusterPage(model, std::move(retrain), std::move(showEvent)), kRichSplitterClass.clsid),
      model_(std::move(model)) {}

std::wstring TrainedClusterNode::GetDisplayName(int) {
  // A model's own name wins. With no name and no family, the empty name is returned; otherwise the
  // family's cluster name is used.
  if (!model_->displayName().empty() || !model_->family()) return model_->displayName();
  return model_->family()->clusterName(nullptr);
}

Guid TrainedClusterNode::GetNodeType() const { return kTrainedClusterNodeType; }

HRESULT TrainedClusterNode::OnAddMenuItems(IContextMenuCallback* callback, long* allowed) {
  // Adds nothing but still succeeds when either pointer is null or task items are not allowed.
  if (!callback || !allowed || !(*allowed & CCM_INSERTIONALLOWED_TASK)) return S_OK;
  ContextMenuItem item;
  item.name = cluster_text::kCleanModel;
  item.statusText = cluster_text::kCleanModelStatus;
  item.commandId = kCleanModelCommand;
  item.insertionPoint = CCM_INSERTIONPOINTID_PRIMARY_TASK;
  return callback->AddItem(item);
}

HRESULT TrainedClusterNode::OnMenuCommand(IConsole2*, IConsoleNameSpace2*, long commandId, IDataObject*) {
  if (commandId != kCleanModelCommand) return S_OK;
  const Answer answer = userDialogs().ask(nullptr, MessageIcon::Question, cluster_text::kCleanCaption,
                                          cluster_text::withName(cluster_text::kCleanQuestion, GetDisplayName(0)),
                                          QuestionButtons::YesNo);
  // Declining leaves the training untouched and reports S_FALSE.
  if (answer != Answer::Yes) return S_FALSE;
  model_->resetTraining();
  // The page is rebuilt after the reset so that it stops showing the dropped training.
  pageController()->RebuildPage();
  return S_OK;
}

// ---- "Clusters" ----

ClusterizationNode::ClusterizationNode(ModelFamilyPtr family, ClusterEditing editing)
    : PageNode(std::make_shared<ClusterizationController>(family, throughFamilyNode(this, std::move(editing))),
               kRichSplitterClass.clsid, family),
      family_(std::move(family)) {
  // Children follow the family's model order. They are only held in children_ until the node is
  // expanded.
  for (auto it = family_->modelsBegin(); it != family_->modelsEnd(); ++it)
    children_.append(*this, std::make_shared<TrainedClusterNode>(*it));
}

ClusterEditing ClusterizationNode::throughFamilyNode(ClusterizationNode* node, ClusterEditing editing) {
  // The lambdas capture node and look up the family node when they are called. They cannot look it
  // up here, because this runs in the constructor's initializer list while the node is still being
  // built.
  if (!editing.create) editing.create = [node](const SingleClusterPtr& definition, const std::wstring& miscName) {
    node->familyNode()->CreateCluster(definition, miscName);
  };
  if (!editing.remove) editing.remove = [node](const SingleClusterPtr& definition, const std::wstring& miscName) {
    node->familyNode()->DeleteCluster(definition, miscName);
  };
  return editing;
}

ModelFamilyNode* ClusterizationNode::familyNode() const {
  // Walks the parents from nearest to farthest. Having no family node above is treated as a logic
  // error and throws.
  for (DelegationBase* above = parent(); above; above = above->parent())
    if (auto* node = dynamic_cast<ModelFamilyNode*>(above)) return node;
  throw std::logic_error("the clusters node stands under no model family");
}

std::wstring ClusterizationNode::GetDisplayName(int) { return cluster_text::kClusters; }

Guid ClusterizationNode::GetNodeType() const { return kClusterizationNodeType; }

HRESULT ClusterizationNode::OnExpand(IConsoleNameSpace2* nameSpace, IConsole2*, ScopeItem item) {
  // nameSpace_ and item_ are passed along so that later additions and removals can reach the tree.
  return expandOnceAt(children_, nameSpace, item, nameSpace_, item_);
}

void ClusterizationNode::addClusterNode(const ConcreteModelPtr& model) {
  children_.append(*this, std::make_shared<TrainedClusterNode>(model));
  // Before expansion, the child only joins children_. If insertion fails, it throws, and the child
  // remains in children_.
  if (expanded_ && nameSpace_ && item_) {
    const HRESULT hr = children_.insertAll(*nameSpace_, item_);
    if (FAILED(hr)) throw std::runtime_error("The new cluster could not be shown in the tree.");
  }
}

void ClusterizationNode::removeClusterNode(const ConcreteModelPtr& model) {
  // Removes the first child whose model pointer equals model. With no match, nothing changes.
  for (const auto& entry : children_.entries()) {
    const auto* node = dynamic_cast<const TrainedClusterNode*>(entry.node.get());
    if (node && node->model() == model) {
      children_.remove(node, nameSpace_);
      return;
    }
  }
}

}  // namespace orvane
