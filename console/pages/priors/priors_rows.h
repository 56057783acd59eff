// What the rows of the two lists under a custom model's "Priors" ("Reclassified Events" and
// "Rules") share: the list they are shown in, as far as they need it (PriorsListView, made by
// the list's node in console/nodes/priors_list_nodes.h), and running their commands and menus.
// Rows hold the list weakly (the view owns the rows), so a list that outlives its node
// refreshes nothing. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/com/dispatch.h"

class QWidget;

namespace orvane {

class PriorsListView {
 public:
  virtual ~PriorsListView() = default;

  // RefreshNow of the view made last; nothing before there is one.
  virtual void refreshView() const = 0;
  // The window of the view made last, the owner of the list's boxes; null before.
  virtual QWidget* viewWindow() const = 0;
};

// The window of list's view, the owner of its rows' boxes and dialogs; null without one.
QWidget* listOwner(const std::weak_ptr<PriorsListView>& list);

// Runs a command of a list: a failure is shown under caption with the view as owner, and the
// view is refreshed either way.
void runListCommand(const std::weak_ptr<PriorsListView>& list, const std::wstring& caption,
                    const std::function<void()>& command);

// Adds an item to a list's pop-up menu (a MenuDefinition reached by name).
void addMenuItem(Dispatch& menu, const std::wstring& text, std::int32_t command, bool isDefault = false);

}  // namespace orvane
