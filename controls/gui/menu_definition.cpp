/*
 * Collects text items and separators in order and turns them into a QMenu only when tracked; each
 * action carries its command as data, so the chosen command can be returned.
 */
#include "controls/gui/menu_definition.h"

#include <QAction>
#include <QMenu>

#include "platform/ui/qt_text.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {

void MenuDefinition::addItem(const std::wstring& name, std::int32_t command, std::int32_t isDefault) {
  items_.push_back({name, command, isDefault != 0, false});
}

// A separator has an empty name and command 0.
void MenuDefinition::addSeparator() { items_.push_back({{}, 0, false, true}); }

int MenuDefinition::track(QPoint globalPosition, QWidget* owner) const {
  QMenu menu(owner);
  for (const Item& item : items_) {
    if (item.separator) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(toQString(item.name));
    action->setData(item.command);
    if (item.isDefault) menu.setDefaultAction(action);
  }
  return userDialogs().trackMenu(menu, globalPosition);
}

}  // namespace orvane
