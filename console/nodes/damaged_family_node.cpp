/*
 * Implements the damaged-family node's handlers. Its name gets a damaged marker, and selecting it
 * enables only delete. Deleting asks the user first, naming the family file and the reason it
 * failed, then has the parent group's tree delete the family and the group drop this node.
 */
#include "console/nodes/damaged_family_node.h"

#include "console/nodes/model_family_nodes.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {

std::wstring DamagedFamilyNode::GetDisplayName(int) { return family_.name + L" (damaged)"; }

HRESULT DamagedFamilyNode::OnSelect(IConsole2* console, bool, bool select) {
  return enableVerbsOnSelect(console, select, {MMC_VERB_DELETE});
}

HRESULT DamagedFamilyNode::OnDelete(IConsole2*) {
  const Answer answer = userDialogs().ask(
      nullptr, MessageIcon::Question, L"Delete model",
      L"The model " + family_.name + L" cannot be opened:\n" + family_.familyFile + L": " + family_.reason +
          L"\n\nDo you wish to delete the model " + family_.name + L" and its folder?",
      QuestionButtons::YesNo);
  if (answer != Answer::Yes) return S_FALSE;
  // Damaged nodes are made in ModelFamilyGroupNode::addFamilyNodes and appended to that group, so
  // the parent is cast to it.
  auto& group = static_cast<ModelFamilyGroupNode&>(*parent());
  // The family is deleted through the tree before the node goes; should that throw, the node stays
  // and still shows the family.
  group.tree().deleteDamagedModel(family_.name);
  group.removeChild(this);
  return S_OK;
}

}  // namespace orvane
