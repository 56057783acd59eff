// The records of a text table (text_file_tables.h) found by the value of one column, for a
// statement that looks the column up again and again: the inner table of a join, a correlated
// subquery, an IN list. Without it every lookup reads the whole file, and a join costs the
// product of its files' lengths.
//
// An index keeps for each record a key of its value, where the record lies in the file and its
// number: 32 bytes a record, whatever the record holds, so that a lookup reads only the bytes of
// the records it finds. It is made by one reading of the file, a record at a time (add, then
// complete), and holds at most mostIndexedRecords() records, so that no index takes more than
// 128 MB: a file with more records to index has none, and its user reads the file for each
// lookup instead, slowly but within the memory of one record.
//
// Lookups answer with every record SQLite could find equal to the value looked up, and possibly
// some it does not: the statement compares each record it is given again. Equal there means by
// any of SQLite's own collations (BINARY, NOCASE, RTRIM) and under any affinity the comparison
// applies, so keys are made coarse: a value that reads as a number where numeric affinity
// applies (a number, or a text SQLite reads as one, sqlite_number_text.h) is keyed by that
// number, within a run of 16 neighbouring doubles; any other text by its letters folded to
// ASCII lower case without its trailing spaces (and without what follows a NUL, which NOCASE
// does not compare). A value is looked up with the neighbouring runs as well, since SQLite's
// reading of a number in a text may differ from the nearest double; its caller adds the keys of
// SQLite's own conversions of the value (the text SQLite writes of a number, which a text
// column compares with: '1.0' for 1.0000000000000007). NULL, and NaN, which SQLite makes NULL,
// equal nothing and are neither indexed nor found.
//
// Failures are ComError with the text back end's source. Reading asks the thread's interruption
// as RecordReader does. One thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/ado/cell_value.h"
#include "platform/ado/text_table_file.h"

namespace orvane::ado {

// Records an index holds at most.
inline constexpr std::size_t kMostIndexedRecords = std::size_t{1} << 22;
// The bound indexes are made under now: kMostIndexedRecords, or lower while a test replaced it.
std::size_t mostIndexedRecords() noexcept;
// Puts most (at most kMostIndexedRecords; 0: kMostIndexedRecords again) in place of the bound for
// every index made afterwards and returns the bound it replaced. For tests: a file beyond the
// bound without writing millions of records.
std::size_t replaceMostIndexedRecords(std::size_t most) noexcept;

// The key value is indexed under; nothing for NULL.
std::optional<std::uint64_t> textIndexKey(const CellValue& value);
// Appends to keys those under which a value equal to value itself, compared by number or by text
// as value is, may be indexed; none for NULL. The keys of what a comparison may convert value
// to are those of the converted value.
void addTextIndexLookupKeys(const CellValue& value, std::vector<std::uint64_t>& keys);

class TextTableIndex {
 public:
  // The index of column `column` of every record of file, as layout reads it, from a reading of
  // its own (file is left at an unknown position); nothing when the file has more records to
  // index than the bound, which the reading stops at.
  static std::optional<TextTableIndex> ofFile(TextFile& file, const TextLayout& layout, std::size_t column);

  TextTableIndex() = default;

  // While the index is made: the record at `at`, whose value has the key `key`, records in file
  // order. False, adding nothing, when the index holds mostIndexedRecords() records already.
  bool add(std::uint64_t key, const TextRecordPosition& at);
  // Ends the making: the index answers find from now on.
  void complete();
  std::size_t size() const noexcept { return entries_.size(); }
  // Empty again, its memory given back.
  void clear() noexcept;

  // The records whose value may equal a value of keys (addTextIndexLookupKeys), in file order.
  void find(const std::vector<std::uint64_t>& keys, std::vector<TextRecordPosition>& records) const;

 private:
  struct Entry {
    std::uint64_t key;
    TextRecordPosition at;
  };
  std::vector<Entry> entries_;  // by key, then number, once complete
};

}  // namespace orvane::ado
