// The nodes below the root until the model tree's own nodes take their place: one group node
// per model type, showing its families, and one node per family that can be renamed and
// deleted. GUI thread only.
#pragma once

#include <memory>

#include "console/shell/delegation_base.h"
#include "console/shell/model_shelf.h"

namespace orvane {

class ModelFamilyGroupNode : public DelegationBase {
 public:
  // Makes a node for every family of the folder; a folder that cannot be read gives none.
  ModelFamilyGroupNode(ModelTypeDescriptor type, std::shared_ptr<ModelTypeFolder> folder);

  const ModelTypeDescriptor& type() const noexcept { return type_; }
  ModelTypeFolder& folder() const noexcept { return *folder_; }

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
  std::shared_ptr<ModelTypeFolder> folder_;
  ScopeChildren children_;
  IConsoleNameSpace2* nameSpace_ = nullptr;
};

class ModelFamilyNode : public DelegationBase {
 public:
  explicit ModelFamilyNode(std::wstring name) : name_(std::move(name)) {}

  const std::wstring& name() const noexcept { return name_; }

  std::wstring GetDisplayName(int) override { return name_; }
  int GetBitmapIndex() const override { return kClosedFolderImage; }
  // Enables the rename and delete verbs.
  HRESULT OnSelect(IConsole2* console, bool scope, bool select) override;
  // A name another family has (ignoring case) is refused with a message: S_FALSE. A name that
  // cannot be a file name is refused with its reason: S_FALSE. E_FAIL when the rename fails.
  HRESULT OnRename(const std::wstring& newName) override;
  // Asks first; on Yes removes the family and this node.
  HRESULT OnDelete(IConsole2* console) override;

 private:
  ModelFamilyGroupNode& group() const;
  std::wstring name_;
};

}  // namespace orvane
