// StaticNode: the snap-in's root node, "Orvane". For every model type it makes one model family
// group node over the type's folder in the models folder, in the shelf's order with the type
// "Custom Model" last (of several, the last one). Its one command, "Report Distribution
// Settings" (id 4, offered where the console allows "New" items), edits the mail settings of
// reports. GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/shell/delegation_base.h"
#include "analysis/store/family_settings.h"
#include "console/shell/model_shelf.h"
#include "console/shell/snapin.h"

namespace orvane {

class StaticNode : public ScopeRoot {
 public:
  static constexpr long kReportDistributionCommand = 4;

  // Reads the shelf's types and opens the folder "<modelsFolder>/<typeName>" of each (plain
  // concatenation, as the folder is typed). A type whose folder cannot be opened is left out
  // and described in problems().
  StaticNode(const ModelShelf& shelf, const std::wstring& modelsFolder);
  ~StaticNode() override;

  std::wstring GetDisplayName(int column) override;
  Guid GetNodeType() const override;
  int GetBitmapIndex() const override { return -1; }
  int GetChildCount() const override { return children_.count(); }
  HRESULT OnAddMenuItems(IContextMenuCallback* callback, long* allowed) override;
  HRESULT OnMenuCommand(IConsole2* console, IConsoleNameSpace2* nameSpace, long commandId,
                        IDataObject* data) override;
  ScopeItem GetChildScopeItem(const DelegationBase* child) const override { return children_.itemOf(child); }
  HRESULT OnExpand(IConsoleNameSpace2* nameSpace, IConsole2* console, ScopeItem item) override;

  const ScopeChildren& children() const noexcept override { return children_; }
  // What opening the models folder skipped or found damaged, one line each ("<path>:
  // <reason>"): type folders left out, then each type's own; last, what each type's opening
  // repaired after a crash.
  std::vector<std::wstring> problems() const override;

  // How the settings are edited: the dialog, unless a test puts another editor in place. The
  // editor answers true for OK.
  using MailSettingsEditor = std::function<bool(MailConfig&)>;
  static void setMailSettingsEditor(MailSettingsEditor editor);

 private:
  ScopeChildren children_;
  std::vector<std::wstring> problems_;
  ScopeItem item_ = 0;
  IConsoleNameSpace2* nameSpace_ = nullptr;
};

}  // namespace orvane
