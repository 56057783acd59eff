// PropertyListControl: the PropertyList control, the object a page controller or a script
// component holds (created by class id as kPropertyListClass). It owns its PropertyList widget
// (platform/ui/control.h) and reaches the grid's categories, observer, wait cursor, refresh and
// clearing by name (idl/property_list.h).
//
// The observer is any automation object answering "OnDataChanged" and "OnDropdownRequest";
// both names are looked up when it is set. Writing an object that lacks one fails with
// DISP_E_UNKNOWNNAME: the object still reads back as the observer, while the grid goes on with
// its previous connection. Writing nothing disconnects.
//
// Members throw ComError E_FAIL once the widget's container destroyed it.
// GUI-thread only.
#pragma once

#include <QPointer>

#include <string>

#include "controls/gui/property_list.h"
#include "idl/property_list.h"
#include "platform/com/call_by_name.h"
#include "platform/com/dispatch_object.h"
#include "platform/ui/control.h"

namespace orvane {

class PropertyListControl : public ControlObject<PropertyListControl, PropertyListSpec> {
 public:
  PropertyListControl();

  // The grid; nullptr once its container destroyed it.
  PropertyList* grid() const noexcept { return static_cast<PropertyList*>(widget()); }

  ComPtr<PropCategorySet> categoriesObject();
  ComPtr<Dispatch> observerObject() const;
  void putObserver(ComPtr<Dispatch> observer);
  bool waitingCursor() const;
  void setWaitingCursor(bool on);
  void refreshNow();
  void refreshLater();
  void clearAll();
  // The font of the rows as Qt's font description ("Sans Serif,9,-1,5,400,0,0,0,0,0").
  std::wstring fontText() const;
  void setFontText(const std::wstring& description);
  // The control's handle (controlOf(objectOfHandle) reaches it).
  std::int32_t hWnd();

 private:
  PropertyList& list() const;
};

// An observer reached by name: "OnDataChanged" and "OnDropdownRequest", each called with the
// row's wrapper. Construction looks both names up and throws DISP_E_UNKNOWNNAME for a missing one.
class DispatchPropertyListObserver : public PropertyListObserver {
 public:
  explicit DispatchPropertyListObserver(const ComPtr<Dispatch>& observer);
  Variant onDataChanged(const ComPtr<Dispatch>& changed) override;
  Variant onDropdownRequest(const ComPtr<Dispatch>& row) override;

 private:
  NamedMember dataChanged_;
  NamedMember dropdownRequest_;
};

}  // namespace orvane
