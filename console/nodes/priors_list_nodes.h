// PriorsListNode: the base of the two lists under a custom model's "Priors" ("Reclassified
// Events" and "Rules"). Its result view is a new DotfieldView every time, showing only its
// table; the node keeps the view it made last so that the list's rows can refresh it and own
// their message boxes and dialogs. Rows hold the node weakly (the view owns the rows), so a
// list that outlives its node refreshes nothing. GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/shell/delegation_base.h"
#include "console/shell/observer_objects.h"

class QWidget;

namespace orvane {

class PriorsListNode : public DelegationBase {
 public:
  int GetBitmapIndex() const override { return kClosedFolderImage; }
  HRESULT GetResultViewType(std::wstring& viewType, long& options) override;

  // RefreshNow of the view made last; nothing before there is one.
  void refreshView() const;
  // The window of the view made last, the owner of the list's boxes; null before.
  QWidget* viewWindow() const;

 protected:
  // Shows the table of control with these headers (widths as decimal texts, widened to fit
  // their header) and keeps it.
  void setUpView(const ComPtr<Dispatch>& control, const std::vector<std::wstring>& headers,
                 const std::vector<std::wstring>& widths);
  // Sets the rows of the kept view.
  void setRows(std::shared_ptr<TabularRowSource> rows);
  // This node, weakly, for its rows (empty when the node is not held by a shared pointer).
  std::weak_ptr<PriorsListNode> weakSelf();

 private:
  ComPtr<Dispatch> view_;
};

// The window of node's view, the owner of its rows' boxes and dialogs; null without one.
QWidget* listOwner(const std::weak_ptr<PriorsListNode>& node);

// Runs a command of node's list: a failure is shown under caption with the view as owner, and
// the view is refreshed either way.
void runListCommand(const std::weak_ptr<PriorsListNode>& node, const std::wstring& caption,
                    const std::function<void()>& command);

// Adds an item to a list's pop-up menu (a MenuDefinition reached by name).
void addMenuItem(Dispatch& menu, const std::wstring& text, std::int32_t command, bool isDefault = false);

}  // namespace orvane
