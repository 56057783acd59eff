// The rows of a property grid: categories and the items inside them.
//
// Rows are plain objects owned by their category (items) or by the manager (categories); the
// grid lists them, page controllers reach them only through the automation wrappers of
// property_objects.h, which hold weak references so that a wrapper outliving ClearAll reports a
// clear error instead of touching freed memory.
//
// Text is held as library text (std::wstring). Changing a value or a flag never redraws: the grid
// shows it after its next refresh or rebuild.
//
// GUI-thread only, like the grid that owns the rows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/oleaut/variant.h"

namespace orvane {

class PropertyItemCategory;
class PropertyItemManager;

// Sets a flag for its own lifetime and clears it after, also when an exception leaves the scope.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

enum class PropertyKind { Category, String, Secret, Path, PopupEdit, Choice, Bool };

// The value a row held before the grid's last change of it, which UndoChange puts back once: a
// page that refuses a change undoes it, so the row never keeps what was not stored.
template <class T>
class ValueBeforeEdit {
 public:
  void remember(T value) {
    value_ = std::move(value);
    held_ = true;
  }
  // The remembered value, forgotten; nothing when none is held.
  std::optional<T> take() {
    if (!held_) return std::nullopt;
    held_ = false;
    return std::exchange(value_, T{});
  }

 private:
  T value_{};
  bool held_ = false;
};

// Ids are stored in 16 bits as hosts pass them: 70000 becomes 4464.
std::int16_t truncateUniqueId(std::int32_t id) noexcept;

class PropertyItem : public std::enable_shared_from_this<PropertyItem> {
 public:
  PropertyItem(std::int32_t uniqueId, std::wstring name)
      : name_(std::move(name)), uniqueId_(truncateUniqueId(uniqueId)) {}
  PropertyItem(const PropertyItem&) = delete;
  PropertyItem& operator=(const PropertyItem&) = delete;
  virtual ~PropertyItem() = default;

  virtual PropertyKind kind() const noexcept = 0;
  bool isCategory() const noexcept { return kind() == PropertyKind::Category; }
  // String, secret, path and popup-edit rows hold a text value.
  bool isTextKind() const noexcept;

  const std::wstring& name() const noexcept { return name_; }
  std::int16_t uniqueId() const noexcept { return uniqueId_; }
  // Items: listed or not. Categories: their Visible flag.
  bool enabled() const noexcept { return enabled_; }
  void setEnabled(bool on) noexcept { enabled_ = on; }
  // The owning category; none for a category.
  PropertyItemCategory* parent() const noexcept { return parent_; }

 private:
  friend class PropertyItemCategory;
  std::wstring name_;
  bool enabled_ = true;
  std::int16_t uniqueId_;
  PropertyItemCategory* parent_ = nullptr;
};

class PropertyItemString : public PropertyItem {
 public:
  PropertyItemString(std::int32_t id, std::wstring name, std::wstring value)
      : PropertyItem(id, std::move(name)), value_(std::move(value)) {}
  PropertyKind kind() const noexcept override { return PropertyKind::String; }

  const std::wstring& value() const noexcept { return value_; }
  void setValue(std::wstring value) { value_ = std::move(value); }
  bool readOnly() const noexcept { return readOnly_; }
  void setReadOnly(bool on) noexcept { readOnly_ = on; }
  bool integerOnly() const noexcept { return integerOnly_; }
  void setIntegerOnly(bool on) noexcept { integerOnly_ = on; }
  bool dateTime() const noexcept { return dateTime_; }
  void setDateTime(bool on) noexcept { dateTime_ = on; }

  // Called when the grid writes a value the user gave (typed, browsed or answered by the row's
  // action): keeps what UndoChange restores.
  void rememberBeforeEdit() { beforeEdit_.remember(value_); }
  // Puts back the value held before the last change the grid wrote; false (and nothing
  // changes) when none is remembered. A second call without a new change does nothing.
  bool undoChange();

 private:
  std::wstring value_;
  ValueBeforeEdit<std::wstring> beforeEdit_;
  bool readOnly_ = false;
  bool integerOnly_ = false;
  bool dateTime_ = false;
};

// A secret: shown masked in the grid and in its editor; never written to a log.
class PropertyItemStringPassword : public PropertyItemString {
 public:
  using PropertyItemString::PropertyItemString;
  PropertyKind kind() const noexcept override { return PropertyKind::Secret; }
};

class PropertyItemPath : public PropertyItemString {
 public:
  using PropertyItemString::PropertyItemString;
  PropertyKind kind() const noexcept override { return PropertyKind::Path; }

  // "Access Files (*.mdb)|*.mdb|All Files (*.*)|*.*||": the text reads back as written; an
  // empty or null text empties the list.
  const std::wstring& fileFilters() const noexcept { return fileFilters_; }
  void setFileFilters(std::wstring filters) { fileFilters_ = std::move(filters); }
  // (description, pattern) pairs of the filter text; an unpaired tail is dropped.
  std::vector<std::pair<std::wstring, std::wstring>> filterPairs() const;

 private:
  std::wstring fileFilters_;
};

// The action of a popup-edit row: called with the text in the editor and the row's id; a VT_NULL
// answer leaves the value alone, any other answer becomes the value (as text).
using PopupAction = std::function<Variant(const std::wstring& text, std::int32_t uniqueId)>;

class PropertyItemEditPopup : public PropertyItemString {
 public:
  PropertyItemEditPopup(std::int32_t id, std::wstring name, std::wstring value,
                        std::wstring buttonText)
      : PropertyItemString(id, std::move(name), std::move(value)),
        buttonText_(std::move(buttonText)) {}
  PropertyKind kind() const noexcept override { return PropertyKind::PopupEdit; }

  const std::wstring& buttonText() const noexcept { return buttonText_; }
  void setButtonText(std::wstring text) { buttonText_ = std::move(text); }
  // The object the host gave as the action (kept alive while the row lives) and how to call it.
  const ComPtr<Dispatch>& actionObject() const noexcept { return actionObject_; }
  const PopupAction& action() const noexcept { return action_; }
  void setAction(ComPtr<Dispatch> object, PopupAction action) {
    actionObject_ = std::move(object);
    action_ = std::move(action);
  }

 private:
  std::wstring buttonText_;
  ComPtr<Dispatch> actionObject_;
  PopupAction action_;
};

// A choice among texts; the selected index is stored without a range check.
class PropertyItemList : public PropertyItem {
 public:
  PropertyItemList(std::int32_t id, std::wstring name) : PropertyItem(id, std::move(name)) {}
  PropertyKind kind() const noexcept override { return PropertyKind::Choice; }

  const std::vector<std::wstring>& choices() const noexcept { return choices_; }
  // Replaces the choices from an automation array (array of BSTR or of VARIANT, NULL elements
  // as empty text). Throws ComError E_INVALIDARG for anything else (the row is then left
  // without choices) and the conversion error for an element that does not convert to text.
  void setChoicesFromArray(const Variant& array);
  void setChoices(std::vector<std::wstring> choices) { choices_ = std::move(choices); }
  // The choice text at an index; none (nullptr) outside 0..count-1.
  const std::wstring* itemText(std::int32_t index) const noexcept;

  std::int32_t selectedIndex() const noexcept { return selected_; }
  void setSelectedIndex(std::int32_t index) noexcept { selected_ = index; }

  // Called when the grid takes an index from the drop-down editor: the index so far becomes
  // the one UndoChange restores. Does nothing while an undo runs.
  void takeFromEditor(std::int32_t index);
  bool undoing() const noexcept { return undoing_; }
  // Puts back the index held before the last change taken from the editor; false (nothing
  // changes) when there is none. A second call without a new edit does nothing.
  bool undoChange();

  // Undo notification: runs while the row counts as undoing, so that reading the editor back
  // during the notification does not record a new previous index.
  template <class F>
  void whileUndoing(F&& f) {
    FlagScope undoing(undoing_);
    f();
  }

 private:
  std::vector<std::wstring> choices_;
  std::int32_t selected_ = 0;
  std::int32_t previous_ = -1;
  bool undoing_ = false;
};

class PropertyCheckbox : public PropertyItem {
 public:
  PropertyCheckbox(std::int32_t id, std::wstring name, bool value, std::wstring caption)
      : PropertyItem(id, std::move(name)), value_(value), caption_(std::move(caption)) {}
  PropertyKind kind() const noexcept override { return PropertyKind::Bool; }

  bool value() const noexcept { return value_; }
  void setValue(bool on) noexcept { value_ = on; }
  const std::wstring& caption() const noexcept { return caption_; }
  bool readOnly() const noexcept { return readOnly_; }
  void setReadOnly(bool on) noexcept { readOnly_ = on; }
  // As for a text row: the grid's ticks can be undone once.
  void rememberBeforeEdit() { beforeEdit_.remember(value_); }
  bool undoChange();

 private:
  bool value_;
  ValueBeforeEdit<bool> beforeEdit_;
  std::wstring caption_;
  bool readOnly_ = false;
};

class PropertyItemCategory : public PropertyItem {
 public:
  PropertyItemCategory(std::int32_t id, std::wstring name, PropertyItemManager* owner)
      : PropertyItem(id, std::move(name)), owner_(owner) {}
  PropertyKind kind() const noexcept override { return PropertyKind::Category; }

  PropertyItemManager* owner() const noexcept { return owner_; }
  const std::vector<std::shared_ptr<PropertyItem>>& items() const noexcept { return items_; }
  // Appends an item (enabled, after the others) and makes this category its parent.
  template <class T>
  std::shared_ptr<T> add(std::shared_ptr<T> item) {
    item->parent_ = this;
    items_.push_back(item);
    return item;
  }
  // The first item with this id (the sign-extended 16-bit id compared with the 32-bit key),
  // enabled or not; none when no item has it.
  std::shared_ptr<PropertyItem> find(std::int32_t key) const;
  int enabledItemCount() const noexcept;

  bool expanded() const noexcept { return expanded_; }
  void setExpanded(bool on) noexcept { expanded_ = on; }
  bool showCheckbox() const noexcept { return showCheckbox_; }
  void setShowCheckbox(bool on) noexcept { showCheckbox_ = on; }
  bool checked() const noexcept { return checked_; }
  void setChecked(bool on) noexcept { checked_ = on; }
  const std::wstring& checkboxCaption() const noexcept { return checkboxCaption_; }
  void setCheckboxCaption(std::wstring caption) { checkboxCaption_ = std::move(caption); }
  // As for a check box item: the grid's ticks of the category's box can be undone once.
  void rememberBeforeEdit() { checkedBeforeEdit_.remember(checked_); }
  bool undoChange();

 private:
  ValueBeforeEdit<bool> checkedBeforeEdit_;
  PropertyItemManager* owner_;
  std::vector<std::shared_ptr<PropertyItem>> items_;
  bool expanded_ = false;
  bool showCheckbox_ = false;
  bool checked_ = false;
  std::wstring checkboxCaption_;
};

}  // namespace orvane
