// Filling and reading a page's PropertyList through its automation objects: categories found by
// their unique id, items added with their ids checked, items switched on and off.
//
// Item ids are unique on a page (across all its categories) and fit in a signed 16-bit value,
// since the list reports them as one: an add that breaks either rule throws
// std::invalid_argument and adds nothing. Category ids are a namespace of their own and may
// repeat, each other's and items' alike.
//
// Errors: ComError from the list (E_INVALIDARG for an item the category does not have, E_POINTER
// for a null object); std::invalid_argument for a refused id; std::out_of_range for a category
// id the page does not have. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"

namespace orvane {

// The first category of the set with that unique id.
ComPtr<Dispatch> findCategory(Dispatch& categories, std::int32_t categoryId);
ComPtr<Dispatch> addCategory(Dispatch& categories, std::int32_t categoryId, const std::wstring& name);

// Throws std::invalid_argument when id is outside -32768..32767 or an item of any category of
// the category's page already has it.
void checkNewItemId(Dispatch& category, std::int32_t id);

ComPtr<Dispatch> addStringItem(Dispatch& category, std::int32_t id, const std::wstring& name,
                               const std::wstring& value);
ComPtr<Dispatch> addPathItem(Dispatch& category, std::int32_t id, const std::wstring& name,
                             const std::wstring& value);
// caption: the text beside the check box.
ComPtr<Dispatch> addBoolItem(Dispatch& category, std::int32_t id, const std::wstring& name, bool value,
                             const std::wstring& caption = {});
ComPtr<Dispatch> addChoiceItem(Dispatch& category, std::int32_t id, const std::wstring& name,
                               const std::vector<std::wstring>& choices, std::int32_t selected);
// A string item whose value the list shows masked.
ComPtr<Dispatch> addSecretItem(Dispatch& category, std::int32_t id, const std::wstring& name,
                               const std::wstring& value);
// A text with a button beside it (button: its caption); a click calls the action's onClick with
// the item's text and id.
ComPtr<Dispatch> addPopupItem(Dispatch& category, std::int32_t id, const std::wstring& name,
                              const std::wstring& value, const std::wstring& button, const ComPtr<Dispatch>& action);
// A path item whose chooser offers the file filters ("Text Files (*.csv)|*.csv|All Files (*.*)|*.*||").
ComPtr<Dispatch> addFileItem(Dispatch& category, std::int32_t id, const std::wstring& name,
                             const std::wstring& value, const std::wstring& filters);
// A check box whose two states read as whenFalse and whenTrue ("No" / "Yes", "Do not use" /
// "Use") instead of one caption beside the box.
ComPtr<Dispatch> addTwoWayBool(Dispatch& category, std::int32_t id, const std::wstring& name, bool value,
                               const std::wstring& whenFalse, const std::wstring& whenTrue);
// A string item the user reads but cannot change.
ComPtr<Dispatch> addReadOnlyText(Dispatch& category, std::int32_t id, const std::wstring& name,
                                 const std::wstring& value);
// A string item that takes whole numbers only.
ComPtr<Dispatch> addIntegerItem(Dispatch& category, std::int32_t id, const std::wstring& name,
                                const std::wstring& value);

ComPtr<Dispatch> findStringItem(Dispatch& category, std::int32_t id);
ComPtr<Dispatch> findChoiceItem(Dispatch& category, std::int32_t id);
ComPtr<Dispatch> findBoolItem(Dispatch& category, std::int32_t id);

// The unique id of an item or category, widened with its sign.
std::int32_t uniqueIdOf(Dispatch& item);
void setChoices(Dispatch& choiceItem, const std::vector<std::wstring>& choices, std::int32_t selected);

// Set the enabled state of the item of that kind; ComError E_INVALIDARG (nothing changes) when
// the category has no such item. The string form also serves secret items.
void enableStringProperty(Dispatch& category, std::int32_t id, bool enable);
void enablePathProperty(Dispatch& category, std::int32_t id, bool enable);
void enableChoiceProperty(Dispatch& category, std::int32_t id, bool enable);
void enableBoolProperty(Dispatch& category, std::int32_t id, bool enable);
void enablePopupEditProperty(Dispatch& category, std::int32_t id, bool enable);

}  // namespace orvane
