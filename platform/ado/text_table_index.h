// The records of a text table (text_file_tables.h) found by the value of one column, for a
// statement that looks the column up again and again: the inner table of a join, a correlated
// subquery, an IN list. Without it every lookup reads the whole file, and a join costs the
// product of its files' lengths.
//
// An index keeps for each record a key of its value, where the record lies in the file and its
// number: 32 bytes a record, whatever the record holds, so that a lookup reads only the bytes of
// the records it finds. It is made by one reading of the file, a record at a time (add, then
// complete, or ofFile), and holds at most mostIndexedRecords() records in memory, so that no
// index takes more than 128 MB: ofFile keeps the entries of a longer file in temporary files
// (text_index_spill.h), and only where those cannot be written has the file no index, its user
// reading the file for each lookup instead, slowly but within the memory of one record.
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
#include <memory>
#include <optional>
#include <vector>

#include "platform/ado/cell_value.h"
#include "platform/ado/text_index_spill.h"
#include "platform/ado/text_table_file.h"

namespace orvane::ado {

// Records an index holds in memory at most.
inline constexpr std::size_t kMostIndexedRecords = std::size_t{1} << 22;
// Records a reading of the whole file that looks a value up indexes on the way, for the
// statement's lookups to come, which may never come: 2 MB.
inline constexpr std::size_t kMostRecordsIndexedInPassing = std::size_t{1} << 16;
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
// to are those of the converted value. True when value was keyed as a number (for a text: its
// part up to a NUL reads as one).
bool addTextIndexLookupKeys(const CellValue& value, std::vector<std::uint64_t>& keys);

class TextTableIndex {
 public:
  // The index of column `column` of every record of file, as layout reads it, from a reading of
  // its own (file is left at an unknown position): in memory within the bound, its entries in
  // temporary files beyond it; nothing when those cannot be written.
  static std::optional<TextTableIndex> ofFile(TextFile& file, const TextLayout& layout, std::size_t column);

  TextTableIndex() = default;

  // While the index is made in memory: the record at `at`, whose value has the key `key`,
  // records in file order. False, adding nothing, when the index holds mostIndexedRecords()
  // records already.
  bool add(std::uint64_t key, const TextRecordPosition& at);
  // Ends the making: the index answers find from now on.
  void complete();
  // The records it holds, in memory or in its temporary files.
  std::uint64_t size() const noexcept;

 private:
  friend class TextIndexMatches;
  std::vector<TextIndexEntry> entries_;  // by key, then number, once complete
  std::unique_ptr<SpilledTextIndex> spilled_;
};

// The records of one lookup of an index: those whose value may equal a value of keys
// (addTextIndexLookupKeys), handed on one at a time in file order as they are read from the
// index, so that a lookup's memory does not grow with the records it finds: an index in memory
// is read in place, one in temporary files a few entries of each key at a time (at most
// kMostMatchesHeld entries for all its keys, and 16 for each of more keys than that allows).
class TextIndexMatches {
 public:
  // Entries a lookup of a spilled index holds at most for all its keys together (128 KB).
  static constexpr std::size_t kMostMatchesHeld = 4096;

  // The lookup of keys (sorted, none twice) in index, which must outlive it or the next start.
  void start(const TextTableIndex& index, const std::vector<std::uint64_t>& keys);
  // The next record found; false when there are no more.
  bool next(TextRecordPosition& at);

 private:
  // The entries of one key in number order: a range of the index in memory, or a buffer of the
  // spilled one's entries, refilled from `following` while `more`.
  struct KeyEntries {
    std::uint64_t key = 0;
    const TextIndexEntry* at = nullptr;
    const TextIndexEntry* end = nullptr;
    std::vector<TextIndexEntry> buffer;
    std::uint64_t following = 0;
    bool more = false;
  };
  // Reads the next entries of a key of the spilled index; false when it has no more.
  bool refill(KeyEntries& entries);
  // Steps past the current entry of a key; false when it has no more.
  bool step(KeyEntries& entries);

  const SpilledTextIndex* spilled_ = nullptr;
  std::size_t bufferEntries_ = 0;  // a refill's entries
  std::vector<KeyEntries> keys_;
  std::vector<std::size_t> heap_;  // the keys with entries left, the least record number on top
  std::size_t held_ = 0;           // entries in the buffers
};

// The most entries a lookup held at once since the last reset, for tests: a lookup's memory does
// not grow with the records it finds.
std::size_t mostTextLookupEntriesHeld() noexcept;
void resetMostTextLookupEntriesHeld() noexcept;

// Indexes completed in this process so far (in memory or spilled), for tests: how many a
// statement made.
std::uint64_t textTableIndexesMade() noexcept;

}  // namespace orvane::ado
