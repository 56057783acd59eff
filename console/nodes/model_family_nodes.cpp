/*
 * Implements the model-type group node and the family node. The group merges the tree's families
 * and damaged families into name-ordered children, rebuilds them on refresh, and creates new
 * families whose first settings come from writeNewFamilySettings. A family node makes its children
 * lazily, through makeFamilyChildren or a factory set with setFamilyChildFactory. It passes each
 * cluster it creates or deletes to every child that is a ClusterNodeOwner. Rename and delete go
 * through the group's tree, with the family's position looked up again each time.
 */
#include "console/nodes/model_family_nodes.h"

#include <stdexcept>

#include "analysis/engine/sequence_settings.h"
#include "analysis/store/serializer.h"
#include "console/nodes/data_source_node.h"
#include "console/nodes/model_shape_groups.h"
#include "console/nodes/cluster_nodes.h"
#include "console/nodes/damaged_family_node.h"
#include "console/nodes/report_nodes.h"
#include "idl/orvane_management.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {
namespace {

// Replaces only the first "%1"; text without one comes back unchanged. For example "Do you wish to
// delete the model %1?" with "Alpha" gives "Do you wish to delete the model Alpha?".
std::wstring replaceInsert(std::wstring text, const std::wstring& insert) {
  const auto at = text.find(L"%1");
  if (at != std::wstring::npos) text.replace(at, 2, insert);
  return text;
}

// A function-local static, made on first use; it stays empty until setFamilyChildFactory fills it,
// and while empty makeFamilyChildren builds the standard nodes.
FamilyChildFactory& familyChildFactory() {
  static FamilyChildFactory factory;
  return factory;
}

// Until sequences are set up, rows are single events; the gap bounds then have no effect.
SequenceSettings initialSequenceSettings() {
  SequenceSettings settings;
  settings.isTrivial = true;
  settings.maxLength = 1;
  settings.useDataSorting = false;
  settings.maximalRowSpread = 100;
  settings.minimalSecondsBetweenEvents = 0;
  settings.maximalSecondsBetweenEvents = 3600;
  return settings;
}

// The training settings every new family starts from; writeNewFamilySettings saves them before the
// family's creation counts as done.
TrainingSettings initialTrainingSettings() {
  TrainingSettings settings;
  settings.kernelVariety = 1;
  settings.kernelAlgorithm = 0;
  settings.algorithmType = 2;
  settings.basisEventCount = -1;
  settings.maxIterationsNum = 50;
  settings.maxOptimizationPrecision = 0.01f;
  settings.numericPower = 1;
  settings.discretePower = 0;
  settings.maxTrainingEvents = 10000;
  settings.samplingPercentage = 2.0f;
  settings.holdoutPercentage = -1.0f;
  return settings;
}

}  // namespace

// ---- the group node ----

ModelFamilyGroupNode::ModelFamilyGroupNode(ModelTypeDescriptor type, std::shared_ptr<SimpleModelTree> tree)
    : type_(std::move(type)), tree_(std::move(tree)) {
  // The children exist from construction on, so GetChildCount is right before the group is ever
  // expanded.
  addFamilyNodes();
}

void ModelFamilyGroupNode::addFamilyNodes() {
  // Both lists are in name order; merged, a damaged family shows where its name puts it.
  const std::vector<DamagedFamily> damaged = tree_->damagedFamilies();
  auto nextDamaged = damaged.begin();
  for (auto it = tree_->begin(); it != tree_->end(); ++it) {
    // Strict "<" puts a damaged family after a family of the same name. For example, with families
    // A and C and damaged B and D: at A nothing damaged is due, at C B comes first, and D is
    // appended by the loop below.
    for (; nextDamaged != damaged.end() && nextDamaged->name < it->first; ++nextDamaged)
      children_.append(*this, std::make_shared<DamagedFamilyNode>(*nextDamaged));
    children_.append(*this, std::make_shared<ModelFamilyNode>(it->second));
  }
  for (; nextDamaged != damaged.end(); ++nextDamaged)
    children_.append(*this, std::make_shared<DamagedFamilyNode>(*nextDamaged));
}

HRESULT ModelFamilyGroupNode::OnSelect(IConsole2* console, bool, bool select) {
  return enableVerbsOnSelect(console, select, {MMC_VERB_REFRESH});
}

HRESULT ModelFamilyGroupNode::OnRefresh() {
  std::shared_ptr<SimpleModelTree> fresh;
  try {
    fresh = tree_->reopened();
  } catch (const std::exception& failed) {
    userDialogs().showMessage(nullptr, MessageIcon::Warning, L"Refresh", fromUtf8(failed.what()),
                              Modality::Application);
    return E_FAIL;
  }
  if (!fresh) return S_FALSE;
  while (children_.count() > 0) children_.remove(children_.entries().back().node.get(), nameSpace_);
  // The tree is swapped only after the old nodes are gone, so addFamilyNodes reads the new tree
  // only.
  tree_ = std::move(fresh);
  addFamilyNodes();
  // Only a group already expanded, with its namespace and item known, reinserts at once; otherwise
  // the new children are inserted at the next expansion.
  if (expanded_ && nameSpace_ && item_) return children_.insertAll(*nameSpace_, item_);
  return S_OK;
}

std::wstring ModelFamilyGroupNode::GetDisplayName(int) { return type_.typeName; }

Guid ModelFamilyGroupNode::GetNodeType() const { return kModelFamilyGroupNodeType; }

HRESULT ModelFamilyGroupNode::OnExpand(IConsoleNameSpace2* nameSpace, IConsole2*, ScopeItem item) {
  // nameSpace_ and item_ go to expandOnceAt with the children; OnRefresh, OnMenuCommand and
  // removeChild later use them to reach the console's scope items.
  return expandOnceAt(children_, nameSpace, item, nameSpace_, item_);
}

HRESULT ModelFamilyGroupNode::OnAddMenuItems(IContextMenuCallback* callback, long* allowed) {
  // Without a callback, or when the console does not allow the New group, nothing is added and the
  // call still succeeds.
  if (!callback || !allowed || !(*allowed & CCM_INSERTIONALLOWED_NEW)) return S_OK;
  ContextMenuItem item;
  item.name = isCustomModelType() ? L"Model" : L"Analysis";
  item.statusText = type_.description;
  item.commandId = kCreateFamilyCommand;
  item.insertionPoint = CCM_INSERTIONPOINTID_PRIMARY_NEW;
  item.specialFlags = CCM_SPECIAL_DEFAULT_ITEM;
  return callback->AddItem(item);
}

HRESULT ModelFamilyGroupNode::OnMenuCommand(IConsole2* console, IConsoleNameSpace2* nameSpace, long commandId,
                                            IDataObject*) {
  // Other command IDs are not this node's; S_OK lets them pass.
  if (commandId != kCreateFamilyCommand) return S_OK;
  // The group's own item comes from its parent's record when it has a parent, otherwise from the
  // item it was expanded with; a zero item skips the selection.
  const ScopeItem own = parent() ? parent()->GetChildScopeItem(this) : item_;
  if (console && own) console->SelectScopeItem(own);

  const std::wstring name = tree_->uniqueModelName(type_.namePrefix);
  // An empty name means the tree found no free one; creation stops before anything is written.
  if (name.empty()) throw std::runtime_error("No free name is left for a new model.");
  // The creation counts as done only with the family's first settings written: a failure, or a
  // crash, in between takes the family away again.
  const auto initialize = [this](ModelFamily& made) { InitNewModel(made); };
  // A custom type starts from an empty family, a built-in type from its type file; both run
  // initialize as part of the creation.
  const auto position = isCustomModelType() ? tree_->createModel(name, initialize)
                                            : tree_->createModelFromFile(name, type_.filePath, initialize);
  ModelFamilyPtr family = position->second;

  auto node = std::make_shared<ModelFamilyNode>(family);
  children_.append(*this, node);
  // The remembered nameSpace_ and item_ go along with the group's own item, for when the group has
  // not been expanded yet.
  return showNewChild(children_, *node, console, nameSpace, own, nameSpace_, item_);
}

// Virtual, so a derived group can change what a new family gets; this one writes the standard
// first settings.
void ModelFamilyGroupNode::InitNewModel(ModelFamily& family) { writeNewFamilySettings(family); }

void writeNewFamilySettings(ModelFamily& family) {
  SerializerPtr document = family.configuration().document();
  // Sequence settings, then training settings, then an empty training period with an empty name;
  // the cluster, if any, comes last.
  document->saveSequenceSettings(initialSequenceSettings());
  document->saveTrainingSettings(initialTrainingSettings());
  family.configuration().saveTrainingDates(TimePeriod(), L"");
  // Only a family with a type name and no models gets the single cluster; a custom family gets
  // none here.
  if (family.hasTypeName() && family.isEmpty()) {
    auto definition = std::make_shared<SingleCluster>();
    definition->variety = 1;
    family.createCluster(definition, L"");
  }
}

// ---- the family's children ----

std::vector<std::shared_ptr<DelegationBase>> makeFamilyChildren(const ModelFamilyPtr& family,
                                                               ClusterCreator createCluster) {
  // A set factory replaces the standard children entirely and is not given createCluster.
  if (familyChildFactory()) return familyChildFactory()(family);
  bool typed = true;
  try {
    // If the type name cannot be read, typed stays true, so the family shows only Baseline
    // Settings (with no children) and Reports.
    typed = family->hasTypeName();
  } catch (const std::exception&) {
    // A family whose document cannot be read still shows, without the custom-only nodes.
  }
  // A custom model is shaped by hand: its configuration pages stand under its baseline settings.
  std::vector<std::shared_ptr<DelegationBase>> baseline;
  // A custom family gets ClusterizationNode and AdvancedTrainingGroup under Baseline Settings, and
  // RefinedClassificationNode as a third child below.
  if (!typed) {
    baseline.push_back(std::make_shared<ClusterizationNode>(family));
    baseline.push_back(std::make_shared<AdvancedTrainingGroup>(family));
  }
  std::vector<std::shared_ptr<DelegationBase>> children;
  children.push_back(std::make_shared<BaselineSettingsNode>(family, std::move(createCluster), std::move(baseline)));
  children.push_back(makeReportsNode(family));
  if (!typed) children.push_back(std::make_shared<RefinedClassificationNode>(family));
  return children;
}

PlainFamilyChildNode::PlainFamilyChildNode(std::wstring name, std::vector<std::shared_ptr<DelegationBase>> children,
                                           const Guid& nodeType)
    : name_(std::move(name)), nodeType_(nodeType) {
  // The children are kept in the given order and inserted at this node's first expansion.
  for (auto& child : children) children_.append(*this, std::move(child));
}

HRESULT PlainFamilyChildNode::OnExpand(IConsoleNameSpace2* nameSpace, IConsole2*, ScopeItem item) {
  if (!nameSpace) return E_POINTER;
  return expandOnce(children_, *nameSpace, item);
}

// An empty factory makes familyChildFactory() test false again, so makeFamilyChildren builds the
// standard nodes.
void setFamilyChildFactory(FamilyChildFactory factory) { familyChildFactory() = std::move(factory); }

// ---- the family node ----

ModelFamilyNode::ModelFamilyNode(ModelFamilyPtr family) : family_(std::move(family)) {}

void ModelFamilyNode::makeChildren() {
  if (childrenMade_) return;
  // The creator captures this, so clusters made from Baseline Settings go through CreateCluster
  // and reach every child that shows clusters.
  const ClusterCreator createCluster = [this](const SingleClusterPtr& definition, const std::wstring& miscName) {
    CreateCluster(definition, miscName);
  };
  for (auto& child : makeFamilyChildren(family_, createCluster)) children_.append(*this, std::move(child));
  // Set only after every child is appended; later calls return at once, so the children are made
  // at most once.
  childrenMade_ = true;
}

const ScopeChildren& ModelFamilyNode::children() {
  makeChildren();
  return children_;
}

Guid ModelFamilyNode::GetNodeType() const { return kModelFamilyNodeType; }

ModelFamilyGroupNode& ModelFamilyNode::group() const {
  // Family nodes are appended by the group in addFamilyNodes and OnMenuCommand, so the parent is
  // cast to the group.
  return static_cast<ModelFamilyGroupNode&>(*parent());
}

SimpleModelTree::FamilyIterator ModelFamilyNode::position() const {
  // Searched afresh on every call by comparing family pointers, so the result matches the tree as
  // it is now; a family no longer in the tree throws, with its name in UTF-8.
  SimpleModelTree& tree = group().tree();
  for (auto it = tree.begin(); it != tree.end(); ++it)
    if (it->second == family_) return it;
  throw std::runtime_error("The model '" + toUtf8(family_->name()) + "' is no longer in its folder.");
}

HRESULT ModelFamilyNode::OnExpand(IConsoleNameSpace2* nameSpace, IConsole2*, ScopeItem item) {
  if (!nameSpace) return E_POINTER;
  // Kept for this node's own use after expansion.
  nameSpace_ = nameSpace;
  // Children are made on the first expansion at the latest, so listing families reads none of
  // their files.
  if (!expanded_) makeChildren();
  return expandOnce(children_, *nameSpace, item);
}

HRESULT ModelFamilyNode::OnAddMenuItems(IContextMenuCallback* callback, long* allowed) {
  // Only the Task group is used; without it, or without a callback, nothing is added.
  if (!callback || !allowed || !(*allowed & CCM_INSERTIONALLOWED_TASK)) return S_OK;
  ContextMenuItem item;
  item.name = L"Clean Model";
  item.statusText = L"Drop all training results for this model";
  item.commandId = kCleanModelCommand;
  item.insertionPoint = CCM_INSERTIONPOINTID_PRIMARY_TASK;
  return callback->AddItem(item);
}

HRESULT ModelFamilyNode::OnMenuCommand(IConsole2* console, IConsoleNameSpace2*, long commandId, IDataObject*) {
  if (commandId != kCleanModelCommand) return S_OK;
  const Answer answer = userDialogs().ask(
      nullptr, MessageIcon::Question, L"Clean Model",
      replaceInsert(L"Do you wish to discard all training and classification results for the model %1?",
                    family_->name()),
      QuestionButtons::YesNo);
  // Any answer but Yes leaves the results in place.
  if (answer != Answer::Yes) return S_FALSE;
  selectOwnItem(console);
  family_->resetTraining();
  return S_OK;
}

HRESULT ModelFamilyNode::OnSelect(IConsole2* console, bool, bool select) {
  return enableVerbsOnSelect(console, select, {MMC_VERB_RENAME, MMC_VERB_DELETE});
}

HRESULT ModelFamilyNode::OnRename(const std::wstring& newName) {
  // Rename notifications have no failure rule: nothing may leave this function.
  try {
    // The tree decides; the console only shows its verdict.
    const RenameResult result = group().tree().renameModel(position(), newName);
    using Outcome = RenameResult::Outcome;
    switch (result.outcome) {
      case Outcome::Renamed:
        return S_OK;
      case Outcome::Unchanged:
        return S_FALSE;
      case Outcome::InvalidName:
        userDialogs().showMessage(nullptr, MessageIcon::Information, L"Rename model", result.reason,
                                  Modality::Application);
        return S_FALSE;
      case Outcome::NameTaken:
        userDialogs().showMessage(nullptr, MessageIcon::Information, L"Model already exists", result.reason,
                                  Modality::Application);
        return S_FALSE;
      // NotMoved leaves the switch for the warning below; it is the one outcome reported as a
      // failure (E_FAIL) rather than a refusal (S_FALSE).
      case Outcome::NotMoved:
        break;
    }
    userDialogs().showMessage(nullptr, MessageIcon::Warning, L"Rename model", result.reason, Modality::Application);
    return E_FAIL;
  } catch (const std::exception& failed) {
    userDialogs().showMessage(nullptr, MessageIcon::Warning, L"Rename model", fromUtf8(failed.what()),
                              Modality::Application);
    return E_FAIL;
  }
}

HRESULT ModelFamilyNode::OnDelete(IConsole2* console) {
  const Answer answer = userDialogs().ask(nullptr, MessageIcon::Question, L"Delete model",
                                          replaceInsert(L"Do you wish to delete the model %1?", family_->name()),
                                          QuestionButtons::YesNo);
  if (answer != Answer::Yes) return S_FALSE;
  selectOwnItem(console);
  SimpleModelTree& tree = group().tree();
  // position() throws if the family is gone; the throw leaves this handler before the node is
  // removed.
  tree.deleteModel(position());
  // What stood in the model's place but was not its own stays, and the answer says so.
  const std::wstring note = tree.lastDeletionNote();
  // The caller holds this node until its handler returns; the group only lets go of it.
  group().removeChild(this);
  // The note is shown after removal, so the scope tree already shows the family gone.
  if (!note.empty())
    userDialogs().showMessage(nullptr, MessageIcon::Information, L"Delete model", note, Modality::Application);
  return S_OK;
}

std::vector<ClusterNodeOwner*> ModelFamilyNode::clusterOwners() {
  // Children are made first, so owners exist even when the node was never expanded.
  makeChildren();
  std::vector<ClusterNodeOwner*> owners;
  for (const auto& entry : children_.entries())
    if (auto* owner = dynamic_cast<ClusterNodeOwner*>(entry.node.get())) owners.push_back(owner);
  return owners;
}

ModelFamily::ModelIterator ModelFamilyNode::CreateCluster(const SingleClusterPtr& definition,
                                                          const std::wstring& miscName) {
  const std::size_t before = family_->modelCount();
  const auto position = family_->createCluster(definition, miscName);
  const ConcreteModelPtr model = *position;
  // The count tells a new cluster from an existing one. For example, 3 models before and 3 after
  // means an equivalent cluster was returned and its nodes already exist; 4 means it is new and
  // owners must be told.
  if (family_->modelCount() == before) return position;  // an equivalent cluster was there already
  std::vector<ClusterNodeOwner*> told;
  // told holds only the owners that took the node. If owners A and B are asked and B throws, only
  // A gets removeClusterNode, the cluster is deleted and the exception passes on.
  try {
    for (ClusterNodeOwner* owner : clusterOwners()) {
      owner->addClusterNode(model);
      told.push_back(owner);
    }
  } catch (...) {
    for (ClusterNodeOwner* owner : told) owner->removeClusterNode(model);
    family_->deleteCluster(position);
    throw;
  }
  return position;
}

void ModelFamilyNode::DeleteCluster(const SingleClusterPtr& definition, const std::wstring& miscText) {
  const auto position = family_->findClusterForDefinition(definition, miscText);
  // No matching cluster: nothing changes and no owner is told.
  if (position == family_->modelsEnd()) return;
  // The model is read through position before the deletion, so owners can still be told which one
  // went.
  const ConcreteModelPtr model = *position;
  family_->deleteCluster(position);
  for (ClusterNodeOwner* owner : clusterOwners()) owner->removeClusterNode(model);
}

}  // namespace orvane
