// MenuDefinition: the context menu of a list row, built by the row source without knowing the
// control's widgets. A list control makes one per right click, passes it to the source's
// onRightClick and, when the source answers true, tracks it and hands the chosen command back.
//
// Items appear in the order they were added. Tracking goes through platform/ui (userDialogs),
// so tests choose commands without a screen. Command 0 cannot be told from a dismissed menu.
// Sources reach addItem and addSeparator by name. Only the controls create it (no class
// factory). GUI thread only.
#pragma once

#include <QPoint>
#include <string>
#include <vector>

#include "idl/orvane_gui.h"
#include "platform/com/dispatch_object.h"

class QWidget;

namespace orvane {

class MenuDefinition final : public DispatchObject<MenuDefinition, MenuDefinitionSpec> {
 public:
  struct Item {
    std::wstring name;
    std::int32_t command = 0;
    bool isDefault = false;
    bool separator = false;
  };

  // Appends a text item; isDefault not 0 marks it as the menu's default (shown bold).
  void addItem(const std::wstring& name, std::int32_t command, std::int32_t isDefault);
  void addSeparator();

  const std::vector<Item>& items() const noexcept { return items_; }

  // Shows the menu at a global position for owner and returns the chosen command, 0 when the
  // menu was dismissed (an empty menu is dismissed at once).
  int track(QPoint globalPosition, QWidget* owner) const;

 private:
  std::vector<Item> items_;
};

}  // namespace orvane
