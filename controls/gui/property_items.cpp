/*
 * Implements the out-of-line parts of the grid rows. These are the 16-bit id truncation, the
 * text-kind test, splitting a path row's filter text into pairs, and loading a choice row from
 * automation arrays. It also covers finding and counting a category's items and the one-step undo
 * of each row kind. String, check box and category rows undo through ValueBeforeEdit::take, which
 * forgets the value as it returns it. The choice row keeps a previous index of its own, which -1
 * marks as empty.
 */
#include "controls/gui/property_items.h"

#include "platform/oleaut/conversion.h"
#include "platform/oleaut/safe_array.h"

namespace orvane {

std::int16_t truncateUniqueId(std::int32_t id) noexcept {
  // Going through the unsigned types keeps the low 16 bits and reads them as signed: 40000 becomes
  // -25536.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(id)));
}

bool PropertyItem::isTextKind() const noexcept {
  switch (kind()) {
    case PropertyKind::String:
    case PropertyKind::Secret:
    case PropertyKind::Path:
    case PropertyKind::PopupEdit:
      return true;
    default:
      return false;
  }
}

std::vector<std::pair<std::wstring, std::wstring>> PropertyItemPath::filterPairs() const {
  std::vector<std::wstring> parts;
  std::wstring part;
  for (wchar_t c : fileFilters_) {
    // A part is stored only when a '|' ends it. Text after the last '|' never becomes a part, so
    // "A|*.a" gives only "A" and no pair.
    if (c == L'|') {
      parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  // The list ends at the first empty part ("||"), as a NUL-separated filter list does.
  std::vector<std::pair<std::wstring, std::wstring>> pairs;
  // Parts pair two at a time: "A|*.a|B|*.b||" gives A, *.a, B, *.b and an empty part, so the pairs
  // are (A, *.a) and (B, *.b).
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty()) break;
    pairs.emplace_back(parts[i], parts[i + 1]);
  }
  return pairs;
}

bool PropertyItemString::undoChange() {
  // take forgets the value, so a second undo returns false.
  std::optional<std::wstring> before = beforeEdit_.take();
  if (!before) return false;
  value_ = std::move(*before);
  return true;
}

bool PropertyCheckbox::undoChange() {
  const std::optional<bool> before = beforeEdit_.take();
  if (!before) return false;
  value_ = *before;
  return true;
}

bool PropertyItemCategory::undoChange() {
  const std::optional<bool> before = checkedBeforeEdit_.take();
  if (!before) return false;
  checked_ = *before;
  return true;
}

void PropertyItemList::setChoicesFromArray(const Variant& value) {
  choices_.clear();
  const Variant& v = value.deref();
  if (v.vt() == (VT_ARRAY | VT_BSTR)) {
    // Only the first dimension is read, as the array's first row.
    const auto& data = v.array().data();
    // The count is bounded by both the first dimension's count and the stored data.
    const auto count = static_cast<std::size_t>(v.array().elementCount(1));
    for (std::size_t i = 0; i < count && i < data.size(); ++i) choices_.push_back(data[i].bstr());
    return;
  }
  if (v.vt() != (VT_ARRAY | VT_VARIANT)) {
    throw ComError(E_INVALIDARG, L"The choices must be an array of texts.");
  }
  // Elements are collected apart and assigned only after all of them convert, so a failing element
  // leaves the row with the empty list cleared above.
  std::vector<std::wstring> read;
  for (const Variant& element : v.array().data()) {
    read.push_back(element.deref().isNull() ? std::wstring() : toText(element));
  }
  choices_ = std::move(read);
}

const std::wstring* PropertyItemList::itemText(std::int32_t index) const noexcept {
  if (index < 0 || static_cast<std::size_t>(index) >= choices_.size()) return nullptr;
  return &choices_[static_cast<std::size_t>(index)];
}

void PropertyItemList::takeFromEditor(std::int32_t index) {
  // While whileUndoing runs, nothing is recorded.
  if (undoing_) return;
  previous_ = selected_;
  selected_ = index;
}

bool PropertyItemList::undoChange() {
  // -1 means there is nothing to undo, and undo resets it to -1, so each editor change undoes
  // once. An earlier index of -1 is never restored.
  if (previous_ < 0) return false;
  selected_ = previous_;
  previous_ = -1;
  return true;
}

std::shared_ptr<PropertyItem> PropertyItemCategory::find(std::int32_t key) const {
  for (const auto& item : items_) {
    // The stored id is sign-extended before the comparison: an item made with 40000 answers key
    // -25536, not 40000.
    if (static_cast<std::int32_t>(item->uniqueId()) == key) return item;
  }
  return nullptr;
}

int PropertyItemCategory::enabledItemCount() const noexcept {
  int count = 0;
  for (const auto& item : items_) count += item->enabled() ? 1 : 0;
  return count;
}

}  // namespace orvane
