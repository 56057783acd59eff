// The nodes below the root: one group node per model type, listing the families of its model
// tree and creating new ones, and one node per family that can be renamed, deleted and cleaned,
// holding the family's sub-tree ("Baseline Settings", "Reports" and, for a family without a
// type name, "Priors"). GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "analysis/store/model_tree.h"
#include "console/runs/cluster_generation.h"
#include "console/shell/delegation_base.h"
#include "console/shell/model_shelf.h"

namespace orvane {

class ModelFamilyNode;

// What a new family gets before its creation counts as done: its initial sequence and training
// settings and its empty training period; a family of a built-in type without clusters also
// gets its one cluster (no column values, no name).
void writeNewFamilySettings(ModelFamily& family);

class ModelFamilyGroupNode : public DelegationBase {
 public:
  static constexpr long kCreateFamilyCommand = 4;

  // Makes a node for every family of the tree and for every damaged one (damaged_family_node.h),
  // in name order.
  ModelFamilyGroupNode(ModelTypeDescriptor type, std::shared_ptr<SimpleModelTree> tree);

  const ModelTypeDescriptor& type() const noexcept { return type_; }
  SimpleModelTree& tree() const noexcept { return *tree_; }
  bool isCustomModelType() const { return type_.typeName == kCustomModelTypeName; }

  std::wstring GetDisplayName(int column) override;
  Guid GetNodeType() const override;
  int GetBitmapIndex() const override { return kClosedFolderImage; }
  int GetChildCount() const override { return children_.count(); }
  ScopeItem GetChildScopeItem(const DelegationBase* child) const override { return children_.itemOf(child); }
  HRESULT OnExpand(IConsoleNameSpace2* nameSpace, IConsole2* console, ScopeItem item) override;
  // Enables the refresh verb.
  HRESULT OnSelect(IConsole2* console, bool scope, bool select) override;
  // Reads the type's folder again and puts a new node for every family found in place of the
  // ones shown, so that families added, removed or repaired outside the console show as they
  // are. A folder that cannot be read is reported and the nodes stay: E_FAIL.
  HRESULT OnRefresh() override;
  // "Analysis" ("Model" for the custom model type) in the console's "New" group, the default item.
  HRESULT OnAddMenuItems(IContextMenuCallback* callback, long* allowed) override;
  // Creates a family named by the type's prefix and the first free number, writes its initial
  // settings, adds its node, selects it and starts editing its name. A family whose settings
  // could not be written is removed again and the failure passes on.
  HRESULT OnMenuCommand(IConsole2* console, IConsoleNameSpace2* nameSpace, long commandId,
                        IDataObject* data) override;

  // Removes a child node and its scope item; a node that is no child is ignored.
  void removeChild(const DelegationBase* child) { children_.remove(child, nameSpace_); }
  const ScopeChildren& children() const noexcept { return children_; }

  // writeNewFamilySettings.
  virtual void InitNewModel(ModelFamily& family);

 private:
  void addFamilyNodes();

  ModelTypeDescriptor type_;
  std::shared_ptr<SimpleModelTree> tree_;
  ScopeChildren children_;
  IConsoleNameSpace2* nameSpace_ = nullptr;
  ScopeItem item_ = 0;
};

// A child of a family node that shows cluster models: told of every cluster the family gains
// or loses.
class ClusterNodeOwner {
 public:
  virtual ~ClusterNodeOwner() = default;
  virtual void addClusterNode(const ConcreteModelPtr& model) = 0;
  virtual void removeClusterNode(const ConcreteModelPtr& model) = 0;
};

// The nodes under a family, in order. Nodes whose pages come later only show their name (and
// their children). Tests and later pages put their own factory in place.
using FamilyChildFactory =
    std::function<std::vector<std::shared_ptr<DelegationBase>>(const ModelFamilyPtr& family)>;
// createCluster: how "Create Baseline" makes the family's clusters.
std::vector<std::shared_ptr<DelegationBase>> makeFamilyChildren(const ModelFamilyPtr& family,
                                                               ClusterCreator createCluster = {});
void setFamilyChildFactory(FamilyChildFactory factory);  // empty: back to makeFamilyChildren

class ModelFamilyNode : public DelegationBase {
 public:
  static constexpr long kCleanModelCommand = 1001;

  explicit ModelFamilyNode(ModelFamilyPtr family);

  ModelFamily& family() const noexcept { return *family_; }

  std::wstring GetDisplayName(int) override { return family_->name(); }
  Guid GetNodeType() const override;
  int GetBitmapIndex() const override { return kClosedFolderImage; }
  // Before the children are made (they are made when first needed, so that listing the families
  // reads none of their files): the two every family has.
  int GetChildCount() const override { return childrenMade_ ? children_.count() : 2; }
  ScopeItem GetChildScopeItem(const DelegationBase* child) const override { return children_.itemOf(child); }
  HRESULT OnExpand(IConsoleNameSpace2* nameSpace, IConsole2* console, ScopeItem item) override;
  // "Clean Model" in the console's task group.
  HRESULT OnAddMenuItems(IContextMenuCallback* callback, long* allowed) override;
  // "Clean Model": asks, and on Yes drops every training and classification result.
  HRESULT OnMenuCommand(IConsole2* console, IConsoleNameSpace2* nameSpace, long commandId,
                        IDataObject* data) override;
  // Enables the rename and delete verbs.
  HRESULT OnSelect(IConsole2* console, bool scope, bool select) override;
  // A name any family has ignoring case (this one's own in another case included) is refused
  // with a message: S_FALSE. A name the tree cannot take (a path separator, "..", a control
  // character) is refused with its reason: S_FALSE. A failure of the tree is shown: E_FAIL.
  // Nothing is thrown.
  HRESULT OnRename(const std::wstring& newName) override;
  // Asks first; on Yes removes the family and this node (which its caller still holds).
  HRESULT OnDelete(IConsole2* console) override;

  // A cluster model in the family (an empty definition: the miscellaneous one, named miscName)
  // and its node in every child that shows clusters. Should a child fail, the nodes added are
  // taken back and the cluster deleted before the failure passes on.
  ModelFamily::ModelIterator CreateCluster(const SingleClusterPtr& definition, const std::wstring& miscName);
  // Deletes the matching cluster model, then its nodes; no matching cluster: nothing happens.
  // Should the deletion fail, the nodes stay, as the cluster does.
  void DeleteCluster(const SingleClusterPtr& definition, const std::wstring& miscText);

  const ScopeChildren& children();

 private:
  void makeChildren();
  ModelFamilyGroupNode& group() const;
  SimpleModelTree::FamilyIterator position() const;
  std::vector<ClusterNodeOwner*> clusterOwners();

  ModelFamilyPtr family_;
  ScopeChildren children_;
  bool childrenMade_ = false;
  IConsoleNameSpace2* nameSpace_ = nullptr;
};

// A node of a family's sub-tree without a page: its name, the folder image and its children,
// owned by it and inserted once, when it is first expanded.
class PlainFamilyChildNode : public DelegationBase {
 public:
  explicit PlainFamilyChildNode(std::wstring name, std::vector<std::shared_ptr<DelegationBase>> children = {},
                                const Guid& nodeType = Guid{});
  std::wstring GetDisplayName(int) override { return name_; }
  Guid GetNodeType() const override { return nodeType_; }
  int GetBitmapIndex() const override { return kClosedFolderImage; }
  int GetChildCount() const override { return children_.count(); }
  ScopeItem GetChildScopeItem(const DelegationBase* child) const override { return children_.itemOf(child); }
  HRESULT OnExpand(IConsoleNameSpace2* nameSpace, IConsole2* console, ScopeItem item) override;

  const ScopeChildren& children() const noexcept { return children_; }

 private:
  std::wstring name_;
  Guid nodeType_;
  ScopeChildren children_;
};

}  // namespace orvane
