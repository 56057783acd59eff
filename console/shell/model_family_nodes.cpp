#include "console/shell/model_family_nodes.h"

#include "console/shell/failure_rule.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {
namespace {

std::wstring replaceInsert(std::wstring text, const std::wstring& insert) {
  const auto at = text.find(L"%1");
  if (at != std::wstring::npos) text.replace(at, 2, insert);
  return text;
}

}  // namespace

ModelFamilyGroupNode::ModelFamilyGroupNode(ModelTypeDescriptor type, std::shared_ptr<ModelTypeFolder> folder)
    : type_(std::move(type)), folder_(std::move(folder)) {
  std::vector<std::wstring> names;
  try {
    names = folder_->familyNames();
  } catch (const std::exception&) {
    // A type folder that cannot be read shows no families; the others still show.
  }
  for (std::wstring& name : names) children_.append(*this, std::make_shared<ModelFamilyNode>(std::move(name)));
}

std::wstring ModelFamilyGroupNode::GetDisplayName(int) { return type_.typeName; }

HRESULT ModelFamilyGroupNode::OnExpand(IConsoleNameSpace2* nameSpace, IConsole2*, ScopeItem item) {
  if (!nameSpace) return E_POINTER;
  nameSpace_ = nameSpace;
  if (expanded_) return S_OK;
  const HRESULT hr = children_.insertAll(*nameSpace, item);
  if (SUCCEEDED(hr)) expanded_ = true;
  return hr;
}

ModelFamilyGroupNode& ModelFamilyNode::group() const {
  return static_cast<ModelFamilyGroupNode&>(*parent());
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
  try {
    if (newName == name_) return S_FALSE;
    // Another family of the same name ignoring case refuses the name; this family's own name in
    // another case is a change of case, which is allowed.
    if (!equalNoCase(newName, name_) && !group().folder().isNameFree(newName)) {
      userDialogs().showMessage(nullptr, MessageIcon::Information, L"Model already exists",
                                replaceInsert(L"Model with the name '%1' already exists.", newName),
                                Modality::Application);
      return S_FALSE;
    }
    checkFamilyName(newName);
    if (!group().folder().renameFamily(name_, newName)) return E_FAIL;
    name_ = newName;
    return S_OK;
  } catch (const std::invalid_argument& refused) {
    userDialogs().showMessage(nullptr, MessageIcon::Information, L"Rename model", fromUtf8(refused.what()),
                              Modality::Application);
    return S_FALSE;
  } catch (const std::exception& failed) {
    userDialogs().showMessage(nullptr, MessageIcon::Warning, L"Rename model", fromUtf8(failed.what()),
                              Modality::Application);
    return E_FAIL;
  }
}

HRESULT ModelFamilyNode::OnDelete(IConsole2*) {
  const Answer answer = userDialogs().ask(nullptr, MessageIcon::Question, L"Delete model",
                                          replaceInsert(L"Do you wish to delete the model %1?", name_),
                                          QuestionButtons::YesNo);
  if (answer != Answer::Yes) return S_FALSE;
  group().folder().deleteFamily(name_);
  group().removeChild(this);  // the caller holds this node until its handler returns
  return S_OK;
}

}  // namespace orvane
