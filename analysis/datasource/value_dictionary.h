// ValueDictionary: distinct automation values numbered in order of first addition, each with
// the number of times it was added. It turns discrete and text column values into small
// numbers for the engine and holds the interface names of a firewall log.
//
// Values are distinct under variant_compare: texts that differ only in case or surrounding
// blanks are one value, and so are numbers of different types with one value; the first form
// added is the one kept.
//
// Copies are independent (values, indices and counts). Thread rules: one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "analysis/base/variant_compare.h"
#include "analysis/datasource/node_pool.h"
#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/variant.h"

namespace orvane {

class ValueDictionary {
 public:
  struct Entry {
    std::int32_t index = 0;
    std::int32_t count = 0;
  };
  // The nodes come from a pool of the dictionary's own: a dictionary is mostly built and freed
  // all at once (a document read back, a compilation's columns).
  using Map = std::map<Variant, Entry, variant_compare, NodePoolAllocator<std::pair<const Variant, Entry>>>;
  using const_iterator = Map::const_iterator;

  ValueDictionary() = default;
  ValueDictionary(const ValueDictionary& other);
  ValueDictionary& operator=(const ValueDictionary& other);
  // Moving keeps the map's nodes, so the index of references stays valid.
  ValueDictionary(ValueDictionary&&) noexcept = default;
  ValueDictionary& operator=(ValueDictionary&&) noexcept = default;

  // Enters value when no equivalent value is present (index = number of entries), then
  // counts one more occurrence; returns the value's index. Counts stop at INT32_MAX. A
  // by-reference value is entered as the value it refers to.
  std::int32_t add(const Variant& value);
  // The entry of an equivalent value, or end() when there is none.
  const_iterator find(const Variant& value) const;
  // add(value), then the entry's count is set to count (a stored entry keeps its stored
  // count when a saved dictionary is read back). Returns the entry.
  const_iterator setCount(const Variant& value, std::int32_t count);
  // Replaces the entries by values, numbered in the order given, each with the count at its
  // position in counts (as long as values). A saved dictionary read back this way is sorted
  // once instead of searched value by value. When a value is equivalent to an earlier one
  // nothing changes (values included) and the position of the first such value is returned;
  // otherwise the values are moved out of values into the dictionary and -1 is returned.
  std::int64_t assignDistinct(std::vector<Variant>& values, const std::vector<std::int32_t>& counts);
  // Removes the entries with indices from .. to-1 and renumbers the later ones so indices
  // stay consecutive. Nothing happens unless from < to; the range is clipped to the entries.
  void eraseRange(std::int32_t from, std::int32_t to);
  // Makes this dictionary an independent copy of other.
  void assign(const ValueDictionary& other);
  void clear() noexcept;

  // The value with the given index; an index outside 0 .. size()-1 throws std::out_of_range.
  const Variant& valueAt(std::int32_t index) const;
  // The entry of the value with the given index; same failure as valueAt.
  const Entry& entryAt(std::int32_t index) const;
  std::int32_t size() const noexcept { return static_cast<std::int32_t>(byIndex_.size()); }
  bool empty() const noexcept { return byIndex_.empty(); }

  // Entries in value order (not index order); use valueAt for index order.
  const_iterator begin() const noexcept { return entries_.begin(); }
  const_iterator end() const noexcept { return entries_.end(); }

 private:
  Map::iterator insert(const Variant& value);
  Map::iterator checkedAt(std::int32_t index) const;

  Map entries_;
  std::vector<Map::iterator> byIndex_;
};

// The text of every value in index order: the automation conversion to text, or an empty
// string for NULL and EMPTY. A value with no text form (an array, say) throws ComError.
std::vector<std::wstring> variantsToStrings(const ValueDictionary& dictionary);

}  // namespace orvane
