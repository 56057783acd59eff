// The nodes below the root, as far as the scope tree needs them so far: one group node per
// model type showing the families of its model tree, and one node per family that can be
// renamed and deleted. GUI thread only.
#pragma once

#include <memory>

#include "analysis/store/model_tree.h"
#include "console/shell/delegation_base.h"
#include "console/shell/model_shelf.h"

namespace orvane {

class ModelFamilyGroupNode : public DelegationBase {
 public:
  // Makes a node for every family of the tree.
  ModelFamilyGroupNode(ModelTypeDescriptor type, std::shared_ptr<SimpleModelTree> tree);

  const ModelTypeDescriptor& type() const noexcept { return type_; }
  SimpleModelTree& tree() const noexcept { return *tree_; }

  std::wstring GetDisplayName(int column) override;
  int GetBitmapIndex() const override { return kClosedFolderImage; }
  int GetChildCount() const override { return children_.count(); }
  ScopeItem GetChildScopeItem(const DelegationBase* child) const override { return children_.itemOf(child); }
  HRESULT OnExpand(IConsoleNameSpace2* nameSpace, IConsole2* console, ScopeItem item) override;

  // Removes a child node and its scope item.
  void removeChild(const DelegationBase* child) { children_.remove(child, nameSpace_); }
  const ScopeChildren& children() const noexcept { return children_; }

 private:
  ModelTypeDescriptor type_;
  std::shared_ptr<SimpleModelTree> tree_;
  ScopeChildren children_;
  IConsoleNameSpace2* nameSpace_ = nullptr;
};

class ModelFamilyNode : public DelegationBase {
 public:
  explicit ModelFamilyNode(ModelFamilyPtr family) : family_(std::move(family)) {}

  const ModelFamily& family() const noexcept { return *family_; }

  std::wstring GetDisplayName(int) override { return family_->name(); }
  int GetBitmapIndex() const override { return kClosedFolderImage; }
  // Enables the rename and delete verbs.
  HRESULT OnSelect(IConsole2* console, bool scope, bool select) override;
  // A name another family has (ignoring case) is refused with a message: S_FALSE. A name the
  // tree cannot take (a path separator, "..", a control character) is refused with its reason:
  // S_FALSE. E_FAIL when the rename fails on disk.
  HRESULT OnRename(const std::wstring& newName) override;
  // Asks first; on Yes removes the family and this node.
  HRESULT OnDelete(IConsole2* console) override;

 private:
  ModelFamilyGroupNode& group() const;
  SimpleModelTree::FamilyIterator position() const;
  ModelFamilyPtr family_;
};

}  // namespace orvane
