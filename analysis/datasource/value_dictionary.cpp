#include "analysis/datasource/value_dictionary.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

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
  Map entries;
  std::vector<Map::iterator> byIndex;
  byIndex.reserve(other.byIndex_.size());
  for (const Map::iterator& source : other.byIndex_)
    byIndex.push_back(entries.emplace_hint(entries.end(), source->first, source->second));
  entries_.swap(entries);
  byIndex_.swap(byIndex);
}

void ValueDictionary::clear() noexcept {
  byIndex_.clear();
  entries_.clear();
}

ValueDictionary::Map::iterator ValueDictionary::insert(const Variant& value) {
  // A by-reference value points at the caller's variable, which may be gone by the next call;
  // the dictionary keeps the value itself.
  auto [it, added] = entries_.try_emplace(value.deref(), Entry{size(), 0});
  if (added) {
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
