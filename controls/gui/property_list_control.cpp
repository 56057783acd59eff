/*
 * Backs the scriptable property list control by forwarding each member to its owned PropertyList
 * widget, which list() reaches through requireWidget. putObserver turns a host automation object
 * into a DispatchPropertyListObserver, which looks up both callback names when it is built, and
 * then gives the grid both the connection and the object itself. Each callback of that connection
 * passes the row's wrapper to the host and returns the host's answer. The font is exchanged as
 * Qt's font description text.
 */
#include "controls/gui/property_list_control.h"

#include <QFont>

#include "platform/com/handle_table.h"
#include "platform/oleaut/com_error.h"

namespace orvane {

PropertyListControl::PropertyListControl() { adoptWidget(new PropertyList()); }

PropertyList& PropertyListControl::list() const { return static_cast<PropertyList&>(requireWidget()); }

std::int32_t PropertyListControl::hWnd() {
  // Called only for its check, so a destroyed widget throws before any handle is taken.
  requireWidget();
  return static_cast<std::int32_t>(handleOf(*this));
}

ComPtr<PropCategorySet> PropertyListControl::categoriesObject() { return list().categories(); }

ComPtr<Dispatch> PropertyListControl::observerObject() const { return list().observerObject(); }

void PropertyListControl::putObserver(ComPtr<Dispatch> observer) {
  PropertyList& grid = list();
  if (!observer) {
    // Passing null for both the connection and the object leaves observerObject reading back
    // nothing.
    grid.setObserver(nullptr, nullptr);
    return;
  }
  grid.setObserverObject(observer);
  // Throws for a missing name before the connection changes.
  auto connection = std::make_shared<DispatchPropertyListObserver>(observer);
  grid.setObserver(std::move(connection), observer);
}

bool PropertyListControl::waitingCursor() const { return list().waitingCursor(); }
void PropertyListControl::setWaitingCursor(bool on) { list().setWaitingCursor(on); }
void PropertyListControl::refreshNow() { list().refreshNow(); }
void PropertyListControl::refreshLater() { list().refreshLater(); }
void PropertyListControl::clearAll() { list().clearAll(); }

std::wstring PropertyListControl::fontText() const { return list().font().toString().toStdWString(); }

void PropertyListControl::setFontText(const std::wstring& description) {
  QFont font;
  // A text that QFont cannot parse throws here and leaves the current font untouched.
  if (!font.fromString(QString::fromStdWString(description))) {
    throw ComError(E_INVALIDARG, L"\"" + description + L"\" is not a font description.");
  }
  list().setFont(font);
}

DispatchPropertyListObserver::DispatchPropertyListObserver(const ComPtr<Dispatch>& observer)
    : dataChanged_(observer, L"OnDataChanged"), dropdownRequest_(observer, L"OnDropdownRequest") {}

Variant DispatchPropertyListObserver::onDataChanged(const ComPtr<Dispatch>& changed) {
  return dataChanged_.call({Variant::fromDispatch(ComPtr<Unknown>(changed))});
}

Variant DispatchPropertyListObserver::onDropdownRequest(const ComPtr<Dispatch>& row) {
  return dropdownRequest_.call({Variant::fromDispatch(ComPtr<Unknown>(row))});
}

}  // namespace orvane
