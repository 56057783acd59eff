#include "analysis/datasource/value_dictionary.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "analysis/base/variant_utilities.h"

namespace orvane {

ValueDictionary::ValueDictionary(const ValueDictionary& other) { assign(other); }

ValueDictionary& ValueDictionary::operator=(const ValueDictionary& other) {
  if (this != &other) assign(other);
  return *this;
}

void ValueDictionary::assign(const ValueDictionary& other) {
  if (this == &other) return;
  // byIndex_ refers into the map, so a copy rebuilds it against its own nodes.
  Map entries{Map::allocator_type(other.byIndex_.size())};
  std::vector<Map::iterator> byIndex;
  byIndex.reserve(other.byIndex_.size());
  for (const Map::iterator& source : other.byIndex_)
    byIndex.push_back(entries.emplace_hint(entries.end(), source->first, source->second));
  entries_.swap(entries);
  byIndex_.swap(byIndex);
}

void ValueDictionary::clear() noexcept {
  byIndex_.clear();
  // Swapped out rather than cleared, so the nodes' pool goes with them.
  Map().swap(entries_);
}

ValueDictionary::Map::iterator ValueDictionary::insert(const Variant& value) {
  // A by-reference value points at the caller's variable, which may be gone by the next call;
  // the dictionary keeps the value itself.
  // Hinted at the end: logs add their time stamps in order, and a value above every entry then
  // takes its place without a search of the tree from its root.
  const std::size_t before = entries_.size();
  const Map::iterator it = entries_.try_emplace(entries_.end(), value.deref(), Entry{size(), 0});
  if (entries_.size() != before) {
    try {
      byIndex_.push_back(it);
    } catch (...) {
      entries_.erase(it);
      throw;
    }
  }
  return it;
}

std::int32_t ValueDictionary::add(const Variant& value) {
  Map::iterator it = insert(value);
  if (it->second.count < std::numeric_limits<std::int32_t>::max()) ++it->second.count;
  return it->second.index;
}

ValueDictionary::const_iterator ValueDictionary::find(const Variant& value) const {
  return entries_.find(value);
}

ValueDictionary::const_iterator ValueDictionary::setCount(const Variant& value,
                                                          std::int32_t count) {
  Map::iterator it = insert(value);
  it->second.count = count;
  return it;
}

namespace {

// A value in the sort of assignDistinct. A text's key is its folded form; its head holds the
// eight characters that follow the start all keys share (each capped at 255, which keeps their
// order), so most comparisons end there without reading the keys spread over their string.
struct SortItem {
  std::wstring_view key;
  std::uint64_t head = 0;
  std::size_t index = 0;
  bool text = false;
};

void setHeads(std::vector<SortItem>& items) {
  const SortItem* first = nullptr;
  std::size_t shared = 0;
  for (const SortItem& item : items) {
    if (!item.text) continue;
    if (!first) {
      first = &item;
      shared = item.key.size();
      continue;
    }
    const auto begin = item.key.begin();
    shared = static_cast<std::size_t>(
        std::mismatch(begin, begin + static_cast<std::ptrdiff_t>(std::min(shared, item.key.size())), first->key.begin())
            .first -
        begin);
  }
  for (SortItem& item : items) {
    if (!item.text) continue;
    for (std::size_t k = shared; k < shared + 8; ++k) {
      const wchar_t c = k < item.key.size() ? item.key[k] : L'\0';
      item.head = item.head << 8 | static_cast<std::uint64_t>(std::clamp<wchar_t>(c, 0, 0xFF));
    }
  }
}

}  // namespace

std::int64_t ValueDictionary::assignDistinct(std::vector<Variant>& values, const std::vector<std::int32_t>& counts) {
  if (counts.size() != values.size())
    throw std::invalid_argument("A dictionary needs one count for each of its values");
  const std::size_t n = values.size();
  // Texts are sorted by their keys, folded once, side by side in one string.
  std::vector<SortItem> order(n);
  std::size_t textLength = 0;
  for (Variant& value : values) {
    if (value.isByRef()) value = Variant(value.deref());
    if (isOrderedAsText(value)) textLength += value.bstr().size();
  }
  std::wstring keyText;
  keyText.reserve(textLength);
  std::vector<std::size_t> keyEnds(n);
  for (std::size_t i = 0; i < n; ++i) {
    order[i].index = i;
    order[i].text = isOrderedAsText(values[i]);
    if (order[i].text) appendTextOrderKey(values[i].bstr(), keyText);
    keyEnds[i] = keyText.size();
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t begin = i == 0 ? 0 : keyEnds[i - 1];
    order[i].key = std::wstring_view(keyText).substr(begin, keyEnds[i] - begin);
  }
  setHeads(order);
  const variant_compare compare;
  // -1, 0 or 1 as a's value orders before, with or after b's.
  auto order3 = [&](const SortItem& a, const SortItem& b) {
    if (a.text && b.text) {
      if (a.head != b.head) return a.head < b.head ? -1 : 1;
      return a.key.compare(b.key);
    }
    if (compare(values[a.index], values[b.index])) return -1;
    return compare(values[b.index], values[a.index]) ? 1 : 0;
  };
  // Equivalent values end up side by side, the earlier position first.
  std::sort(order.begin(), order.end(), [&](const SortItem& a, const SortItem& b) {
    const int c = order3(a, b);
    return c != 0 ? c < 0 : a.index < b.index;
  });
  std::int64_t firstRepeat = -1;
  for (std::size_t k = 1; k < n; ++k)
    if (order3(order[k - 1], order[k]) == 0 &&
        (firstRepeat < 0 || order[k].index < static_cast<std::size_t>(firstRepeat)))
      firstRepeat = static_cast<std::int64_t>(order[k].index);
  if (firstRepeat >= 0) return firstRepeat;

  Map entries{Map::allocator_type(n)};
  std::vector<Map::iterator> byIndex(n);
  constexpr std::size_t kAhead = 8;
  for (std::size_t k = 0; k < n; ++k) {
    if (k + kAhead < n && order[k + kAhead].text) __builtin_prefetch(values[order[k + kAhead].index].bstr().data());
    const SortItem& item = order[k];
    byIndex[item.index] = entries.emplace_hint(entries.end(), std::move(values[item.index]),
                                               Entry{static_cast<std::int32_t>(item.index), counts[item.index]});
  }
  entries_.swap(entries);
  byIndex_.swap(byIndex);
  return -1;
}

void ValueDictionary::eraseRange(std::int32_t from, std::int32_t to) {
  from = std::max(from, 0);
  to = std::min(to, size());
  if (from >= to) return;
  for (std::int32_t i = from; i < to; ++i) entries_.erase(byIndex_[static_cast<std::size_t>(i)]);
  byIndex_.erase(byIndex_.begin() + from, byIndex_.begin() + to);
  for (std::size_t i = static_cast<std::size_t>(from); i < byIndex_.size(); ++i)
    byIndex_[i]->second.index = static_cast<std::int32_t>(i);
}

ValueDictionary::Map::iterator ValueDictionary::checkedAt(std::int32_t index) const {
  if (index < 0 || index >= size())
    throw std::out_of_range("Value dictionary index out of range: " + std::to_string(index));
  return byIndex_[static_cast<std::size_t>(index)];
}

const Variant& ValueDictionary::valueAt(std::int32_t index) const {
  return checkedAt(index)->first;
}

const ValueDictionary::Entry& ValueDictionary::entryAt(std::int32_t index) const {
  return checkedAt(index)->second;
}

std::vector<std::wstring> variantsToStrings(const ValueDictionary& dictionary) {
  std::vector<std::wstring> texts;
  texts.reserve(static_cast<std::size_t>(dictionary.size()));
  for (std::int32_t i = 0; i < dictionary.size(); ++i) {
    const Variant& value = dictionary.valueAt(i);
    texts.push_back(value.deref().isEmptyOrNull() ? std::wstring() : variantToWString(value));
  }
  return texts;
}

}  // namespace orvane
