/*
 * Scope-tree nodes for the model families. A group node per model type makes one child per family
 * of its tree, inserts them into the console namespace on first expansion, and removes a child
 * when its family is deleted. Each family node reaches the tree through its parent group and finds
 * its own position by pointer before renaming or deleting.
 */
#include "console/shell/model_family_nodes.h"

#include "analysis/store/store_names.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {
namespace {

// Replaces only the first %1: ("Delete %1?", "Sales") gives "Delete Sales?"; text without %1 is
// returned unchanged.
std::wstring replaceInsert(std::wstring text, const std::wstring& insert) {
  const auto at = text.find(L"%1");
  if (at != std::wstring::npos) text.replace(at, 2, insert);
  return text;
}

}  // namespace

ModelFamilyGroupNode::ModelFamilyGroupNode(ModelTypeDescriptor type, std::shared_ptr<SimpleModelTree> tree)
    : type_(std::move(type)), tree_(std::move(tree)) {
  for (auto it = tree_->begin(); it != tree_->end(); ++it)
    children_.append(*this, std::make_shared<ModelFamilyNode>(it->second));
}

std::wstring ModelFamilyGroupNode::GetDisplayName(int) { return type_.typeName; }

HRESULT ModelFamilyGroupNode::OnExpand(IConsoleNameSpace2* nameSpace, IConsole2*, ScopeItem item) {
  if (!nameSpace) return E_POINTER;
  // Stored on every call, even when the node is already expanded, so removeChild has a namespace
  // to remove scope items from.
  nameSpace_ = nameSpace;
  if (expanded_) return S_OK;
  const HRESULT hr = children_.insertAll(*nameSpace, item);
  // Only a successful insert marks the node expanded, so a failed insert is retried on the next
  // expansion.
  if (SUCCEEDED(hr)) expanded_ = true;
  return hr;
}

ModelFamilyGroupNode& ModelFamilyNode::group() const {
  // The cast relies on the parent being the group node whose constructor made this child.
  return static_cast<ModelFamilyGroupNode&>(*parent());
}

SimpleModelTree::FamilyIterator ModelFamilyNode::position() const {
  SimpleModelTree& tree = group().tree();
  // Matched by pointer, not by name, so the family is still found after a rename or a change of
  // case.
  for (auto it = tree.begin(); it != tree.end(); ++it)
    if (it->second == family_) return it;
  throw std::runtime_error("The model '" + toUtf8(family_->name()) + "' is no longer in its folder.");
}

HRESULT ModelFamilyNode::OnSelect(IConsole2* console, bool, bool select) {
  if (!console || !select) return S_FALSE;
  IConsoleVerb* verbs = console->QueryConsoleVerb();
  if (!verbs) return E_FAIL;
  verbs->SetVerbState(MMC_VERB_RENAME, ENABLED, true);
  verbs->SetVerbState(MMC_VERB_DELETE, ENABLED, true);
  return S_OK;
}

HRESULT ModelFamilyNode::OnRename(const std::wstring& newName) {
  // Rename notifications have no failure rule: nothing may leave this function.
  try {
    if (newName.empty() || newName == family_->name()) return S_FALSE;
    // A name the store refuses is reported with the checker's own text as information, and the
    // name stays unchanged.
    try {
      checkStoreName(newName, "model");
    } catch (const std::runtime_error& refused) {
      userDialogs().showMessage(nullptr, MessageIcon::Information, L"Rename model", fromUtf8(refused.what()),
                                Modality::Application);
      return S_FALSE;
    }
    // Another family's name is refused; this family's own name in another case is a change
    // of case.
    if (!equalNoCase(newName, family_->name()) && !group().tree().isNameFree(newName)) {
      userDialogs().showMessage(nullptr, MessageIcon::Information, L"Model already exists",
                                replaceInsert(L"Model with the name '%1' already exists.", newName),
                                Modality::Application);
      return S_FALSE;
    }
    return group().tree().renameModel(position(), newName) ? S_OK : E_FAIL;
  } catch (const std::exception& failed) {
    userDialogs().showMessage(nullptr, MessageIcon::Warning, L"Rename model", fromUtf8(failed.what()),
                              Modality::Application);
    return E_FAIL;
  }
}

HRESULT ModelFamilyNode::OnDelete(IConsole2*) {
  const Answer answer = userDialogs().ask(nullptr, MessageIcon::Question, L"Delete model",
                                          replaceInsert(L"Do you wish to delete the model %1?", family_->name()),
                                          QuestionButtons::YesNo);
  if (answer != Answer::Yes) return S_FALSE;
  // The family leaves the tree before its node is removed; if deleteModel throws, the node stays
  // in the list.
  group().tree().deleteModel(position());
  group().removeChild(this);  // the caller holds this node until its handler returns
  return S_OK;
}

}  // namespace orvane
