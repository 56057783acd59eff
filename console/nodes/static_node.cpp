/*
 * Builds the console's root node. The constructor turns every model type on the shelf into a
 * family group node over its own folder and keeps the custom type until the end, so it is appended
 * after all the others. Folders that fail to open are recorded rather than thrown. problems() then
 * merges those records with each child tree's own problems and repairs. The single menu command
 * loads the mail settings from the INI file, lets the replaceable editor or the dialog change
 * them, and saves them only if the edit was accepted.
 */
#include "console/nodes/static_node.h"

#include <QApplication>

#include "console/shell/mail_settings_dialog.h"
#include "console/nodes/model_family_nodes.h"
#include "console/shell/scope_strips.h"
#include "idl/orvane_management.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {
namespace {

// A function-local static, so one editor is shared by every StaticNode. It starts empty, which
// makes OnMenuCommand fall back to the dialog.
StaticNode::MailSettingsEditor& mailSettingsEditor() {
  static StaticNode::MailSettingsEditor editor;
  return editor;
}

}  // namespace

StaticNode::StaticNode(const ModelShelf& shelf, const std::wstring& modelsFolder)
    : problems_(shelf.prepareModelsFolder(modelsFolder)) {
  // Assigned again for each type carrying the custom name, so only the last such group is
  // appended; earlier ones are dropped.
  std::shared_ptr<ModelFamilyGroupNode> custom;
  for (const ModelTypeDescriptor& type : shelf.modelTypes()) {
    // Plain concatenation: the tree of a type lives where the models folder says, as typed.
    const std::wstring folder = modelsFolder + L"/" + type.typeName;
    std::shared_ptr<SimpleModelTree> tree;
    try {
      tree = shelf.openTypeFolder(folder);
    } catch (const std::exception& e) {
      // One type folder that cannot be opened (a file in its place, no permission) costs
      // that type only; the user is told which and why.
      problems_.push_back(folder + L": The model type '" + type.typeName + L"' is not shown: " + fromUtf8(e.what()));
      continue;
    }
    auto group = std::make_shared<ModelFamilyGroupNode>(type, std::move(tree));
    // The parent is set before the group is appended, whichever list it ends up in.
    group->setParent(this);
    if (type.typeName == kCustomModelTypeName)
      custom = std::move(group);
    else
      children_.append(*this, std::move(group));
  }
  if (custom) children_.append(*this, std::move(custom));
}

StaticNode::~StaticNode() { releaseScopeStrips(); }

// The static_casts hold because the constructor appends nothing but ModelFamilyGroupNode children.
// The two passes put every problem line before any repair line.
std::vector<std::wstring> StaticNode::problems() const {
  std::vector<std::wstring> lines = problems_;
  for (const auto& entry : children_.entries())
    for (std::wstring& line : static_cast<const ModelFamilyGroupNode&>(*entry.node).tree().problems())
      lines.push_back(std::move(line));
  for (const auto& entry : children_.entries())
    for (const std::wstring& repair : static_cast<const ModelFamilyGroupNode&>(*entry.node).tree().repairs())
      lines.push_back(L"Repaired after an interrupted operation: " + repair);
  return lines;
}

std::wstring StaticNode::GetDisplayName(int) { return kProductName; }

Guid StaticNode::GetNodeType() const { return kRootNodeType; }

HRESULT StaticNode::OnAddMenuItems(IContextMenuCallback* callback, long* allowed) {
  // With no callback, no flags, or "New" insertion not allowed, nothing is added and the call
  // still succeeds.
  if (!callback || !allowed || !(*allowed & CCM_INSERTIONALLOWED_NEW)) return S_OK;
  ContextMenuItem item;
  item.name = L"Report Distribution Settings";
  item.statusText = L"Report Distribution Settings";
  item.commandId = kReportDistributionCommand;
  item.insertionPoint = CCM_INSERTIONPOINTID_PRIMARY_TOP;
  return callback->AddItem(item);
}

HRESULT StaticNode::OnMenuCommand(IConsole2*, IConsoleNameSpace2*, long commandId, IDataObject*) {
  // Any other command id is ignored and still reports success.
  if (commandId != kReportDistributionCommand) return S_OK;
  MailConfig settings;
  settings.loadFromIni();
  // An editor installed through setMailSettingsEditor takes precedence over the dialog.
  const bool accepted = mailSettingsEditor() ? mailSettingsEditor()(settings)
                                             : editMailSettings(settings, QApplication::activeWindow());
  // Settings are saved only when the edit was accepted; a failed save shows an application-modal
  // error, and the command still returns S_OK.
  if (accepted && !settings.saveToIni())
    userDialogs().showMessage(QApplication::activeWindow(), MessageIcon::Critical, kProductName,
                              L"Can't save mail settings!", Modality::Application);
  return S_OK;
}

HRESULT StaticNode::OnExpand(IConsoleNameSpace2* nameSpace, IConsole2*, ScopeItem item) {
  // The nameSpace_ and item_ fields are passed along here and are not set anywhere else in this
  // file.
  return expandOnceAt(children_, nameSpace, item, nameSpace_, item_);
}

// Replaces the editor for all nodes; passing an empty function restores the dialog.
void StaticNode::setMailSettingsEditor(MailSettingsEditor editor) { mailSettingsEditor() = std::move(editor); }

}  // namespace orvane
