// Identities and dispatch member tables of the property grid control and its property objects
// (module OrvaneGUI). Dispatch ids are those hosts and scripts were written against; names are
// matched ignoring case. The property objects have class ids but no factory: only the control
// makes them. Every object holds the module's lock while it lives.
#pragma once

#include "idl/orvane_gui.h"
#include "platform/com/guid.h"
#include "platform/com/member_table.h"

namespace orvane {

// The control's class id and ProgID are kPropertyListClass (idl/orvane_gui.h).
struct PropertyListSpec {
  // Interface id of the control's dispatch interface. Hosts bind by it, so it stays fixed together
  // with the dispatch ids in members().
  static constexpr Guid iid = guid("60162110-B2D8-4AF0-BD7F-0E078A04E173");
  static constexpr Guid eventsIid = guid("D9281C76-A100-4AA6-A03A-D76E86FA2E4B");
  // Every spec in this header returns the same guiModule, so the control and all its property
  // objects count against one module lock.
  static ComModule& module() { return guiModule(); }
  template <class T>
  static MemberTable<T> members() {
    // Each entry binds a script name and a fixed dispatch id to accessors of the implementing
    // class T. get makes a read-only property, property pairs a getter with a setter, and method
    // exposes a call. Font and hWnd use the standard stock-property ids instead of the next
    // numbers, 7 and 8, so containers find them the way they find any control's font and window
    // handle.
    return MemberTable<T>()
        .get(L"categories", 1, &T::categoriesObject)
        .property(L"observer", 2, &T::observerObject, &T::putObserver)
        .property(L"waitingCursor", 3, &T::waitingCursor, &T::setWaitingCursor)
        .method(L"RefreshNow", 4, &T::refreshNow)
        .method(L"RefreshLater", 5, &T::refreshLater)
        .method(L"ClearAll", 6, &T::clearAll)
        .property(L"Font", DISPID_FONT, &T::fontText, &T::setFontText)
        .get(L"hWnd", DISPID_HWND, &T::hWnd);
  }
};

// Spec of the category collection object. Count together with getItemAt walks it by position, and
// addCategory and findCategory create or look up an entry.
struct PropCategorySetSpec {
  static constexpr Guid clsid = guid("5EA1AC1E-1784-4D08-9FA2-6FFE7FB8A379");
  static constexpr Guid iid = guid("2732C70F-623F-497E-B8DE-3B3DA967476F");
  static ComModule& module() { return guiModule(); }
  template <class T>
  static MemberTable<T> members() {
    return MemberTable<T>()
        .get(L"Count", 1, &T::count)
        .method(L"getItemAt", 2, &T::getItemAt)
        .method(L"addCategory", 3, &T::addCategory)
        .method(L"findCategory", 4, &T::findCategory);
  }
};

// Spec of one category. Its ids run 1 to 24 without gaps, but the add and find methods of each
// property kind are not adjacent. A new member therefore takes the next free id, 25, rather than a
// number beside its pair, so the ids hosts already use never change.
struct PropCategorySpec {
  static constexpr Guid clsid = guid("D238287A-4F92-4A36-B319-EA50882800E0");
  static constexpr Guid iid = guid("08A81226-F0E6-4F7F-8890-34E1A9326364");
  static ComModule& module() { return guiModule(); }
  template <class T>
  static MemberTable<T> members() {
    // The braced lists give the value used when a script leaves out the last argument: a
    // missing-argument marker for addPopupEditProperty, and the integer 0 for UndoChange. Scripts
    // may therefore call either one without that argument.
    return MemberTable<T>()
        .get(L"UniqueID", 1, &T::uniqueId)
        .get(L"name", 2, &T::name)
        .get(L"Count", 3, &T::count)
        .property(L"Visible", 4, &T::visible, &T::setVisible)
        .get(L"parent", 5, &T::parent)
        .property(L"showCheckbox", 6, &T::showCheckbox, &T::setShowCheckbox)
        .property(L"checked", 7, &T::checked, &T::setChecked)
        .property(L"checkboxCaption", 8, &T::checkboxCaption, &T::setCheckboxCaption)
        .method(L"addStringProperty", 9, &T::addStringProperty)
        .method(L"addBoolProperty", 10, &T::addBoolProperty)
        .method(L"addChoiceProperty", 11, &T::addChoiceProperty)
        .method(L"findStringProperty", 12, &T::findStringProperty)
        .method(L"findBoolProperty", 13, &T::findBoolProperty)
        .method(L"findChoiceProperty", 14, &T::findChoiceProperty)
        .method(L"addSecretProperty", 15, &T::addSecretProperty)
        .method(L"getPropertyType", 16, &T::getPropertyType)
        .method(L"findSecretProperty", 17, &T::findSecretProperty)
        .method(L"addPathProperty", 18, &T::addPathProperty)
        .method(L"findPathProperty", 19, &T::findPathProperty)
        .method(L"enableProperties", 20, &T::enableProperties)
        .method(L"addPopupEditProperty", 21, &T::addPopupEditProperty, {Variant::missing()})
        .method(L"findPopupEditProperty", 22, &T::findPopupEditProperty)
        .method(L"expand", 23, &T::expand)
        .method(L"UndoChange", 24, &T::undoChange, {Variant(std::int32_t{0})});
  }
};

// Ids belong to each interface alone. Here name is 2 and enabled is 4, while PathPropertySpec has
// them at 3 and 2. One table cannot serve several kinds, and a member's id must be looked up per
// interface.
struct StringPropertySpec {
  static constexpr Guid clsid = guid("CAB9ADB1-D7D1-4ABE-9244-B1033A268F2F");
  static constexpr Guid iid = guid("254F78B9-CB39-4882-AE73-D8F84C80D744");
  static ComModule& module() { return guiModule(); }
  template <class T>
  static MemberTable<T> members() {
    // Besides value and enabled, the text kind carries three settable flags, isInteger, isDateTime
    // and isReadonly. UndoChange again takes a default 0.
    return MemberTable<T>()
        .get(L"UniqueID", 1, &T::uniqueId)
        .get(L"name", 2, &T::name)
        .property(L"value", 3, &T::value, &T::setValue)
        .property(L"enabled", 4, &T::enabled, &T::setEnabled)
        .get(L"parent", 5, &T::parent)
        .property(L"isInteger", 6, &T::isInteger, &T::setIsInteger)
        .property(L"isDateTime", 7, &T::isDateTime, &T::setIsDateTime)
        .property(L"isReadonly", 8, &T::isReadonly, &T::setIsReadonly)
        .method(L"UndoChange", 9, &T::undoChange, {Variant(std::int32_t{0})});
  }
};

// Shares ids 1 to 5 with the text kind, then puts isReadonly at 6 and UndoChange at 7. The numbers
// differ from StringPropertySpec after 5, so the two interfaces cannot be dispatched through one
// table.
struct BoolPropertySpec {
  static constexpr Guid clsid = guid("E91240A3-D2C2-4647-9CEE-49CD071B8826");
  static constexpr Guid iid = guid("313FA739-D2A5-4ED7-95E7-3A97548F4BEB");
  static ComModule& module() { return guiModule(); }
  template <class T>
  static MemberTable<T> members() {
    return MemberTable<T>()
        .get(L"UniqueID", 1, &T::uniqueId)
        .get(L"name", 2, &T::name)
        .property(L"value", 3, &T::value, &T::setValue)
        .property(L"enabled", 4, &T::enabled, &T::setEnabled)
        .get(L"parent", 5, &T::parent)
        .property(L"isReadonly", 6, &T::isReadonly, &T::setIsReadonly)
        .method(L"UndoChange", 7, &T::undoChange, {Variant(std::int32_t{0})});
  }
};

// parent sits at 6 here because choices holds 5, whereas the text and bool kinds put parent at 5.
struct ChoicePropertySpec {
  static constexpr Guid clsid = guid("CF992AD4-7620-4F99-A41A-718D9827F86C");
  static constexpr Guid iid = guid("B4DC7E1E-11D7-455E-858C-D1C6D9868F18");
  static ComModule& module() { return guiModule(); }
  template <class T>
  static MemberTable<T> members() {
    return MemberTable<T>()
        .get(L"UniqueID", 1, &T::uniqueId)
        .get(L"name", 2, &T::name)
        .property(L"value", 3, &T::value, &T::setValue)
        .property(L"enabled", 4, &T::enabled, &T::setEnabled)
        .property(L"choices", 5, &T::choices, &T::setChoices)
        .get(L"parent", 6, &T::parent)
        .method(L"UndoChange", 7, &T::undoChange, {Variant(std::int32_t{0})});
  }
};

// browseButtonClicked is get-only, so scripts can read it but cannot assign it. fileFilters is
// read and written like value.
struct PathPropertySpec {
  static constexpr Guid clsid = guid("07ABB2D8-82EE-4DCA-996C-E14F55BC72DE");
  static constexpr Guid iid = guid("5055AD3B-8B39-4AC2-838C-306375047105");
  static ComModule& module() { return guiModule(); }
  template <class T>
  static MemberTable<T> members() {
    return MemberTable<T>()
        .get(L"UniqueID", 1, &T::uniqueId)
        .property(L"enabled", 2, &T::enabled, &T::setEnabled)
        .get(L"name", 3, &T::name)
        .get(L"parent", 4, &T::parent)
        .property(L"value", 5, &T::value, &T::setValue)
        .property(L"fileFilters", 6, &T::fileFilters, &T::setFileFilters)
        .get(L"browseButtonClicked", 7, &T::browseButtonClicked)
        .method(L"UndoChange", 8, &T::undoChange, {Variant(std::int32_t{0})});
  }
};

// Action is get-only, like browseButtonClicked on the path kind, while buttonText can be set. The
// order of the ids differs again from every other property kind.
struct PopupEditorPropertySpec {
  static constexpr Guid clsid = guid("F4A1F2DC-5C91-42ED-B574-051EDB26B7D8");
  static constexpr Guid iid = guid("4DF14B59-DCE8-4318-9F66-151D46EC2816");
  static ComModule& module() { return guiModule(); }
  template <class T>
  static MemberTable<T> members() {
    return MemberTable<T>()
        .get(L"UniqueID", 1, &T::uniqueId)
        .property(L"buttonText", 2, &T::buttonText, &T::setButtonText)
        .property(L"value", 3, &T::value, &T::setValue)
        .property(L"enabled", 4, &T::enabled, &T::setEnabled)
        .get(L"name", 5, &T::name)
        .get(L"Action", 6, &T::action)
        .get(L"parent", 7, &T::parent)
        .method(L"UndoChange", 8, &T::undoChange, {Variant(std::int32_t{0})});
  }
};

}  // namespace orvane
