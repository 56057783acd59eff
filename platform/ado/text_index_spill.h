// The entries of a text table's index (text_table_index.h) beyond what its memory may hold: a
// file beyond the index's bound is indexed all the same, its entries kept in temporary files
// without a name (gone with their descriptors, also when the process is killed), so that a
// statement that must look such a file up again and again (a LEFT join into it, a correlated
// subquery) costs about its length, not its length times the lookups.
//
// The making (TextIndexSpill) takes the entries in sorted runs of at most the bound, each written
// to the first file as it is; finish merges the runs into a second file sorted whole and closes
// the first. Memory: the run being made (the caller's), a buffer of up to 1 024 entries for each
// run while merging, and then the first key of each block of entries of the sorted file (a block
// of 128 entries, more when the file has more than 128 M: at most 8 MB). A lookup
// (SpilledTextIndex::find) reads the blocks that may hold its key: one or two reads of 4 KB.
//
// The files lie in the temporary folder (temp_file.h: $TMPDIR, else /tmp); on disk they take 32
// bytes a record, twice that while the runs are merged. A spill that cannot be made (no temporary
// folder, a full disk) says so by its result, and the caller reads the file for each lookup
// instead. Merging asks the thread's interruption (ComError E_ABORT). A failed read of a made
// index throws the text back end's error. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace orvane::ado {

// One record of an index: the key of its value, where the record lies (its first byte and its
// length, line ends included) and its number. 32 bytes with no padding, so that entries go to
// a file as they are in memory.
struct TextIndexEntry {
  std::uint64_t key = 0;
  std::uint64_t offset = 0;
  std::int64_t number = 0;
  std::uint32_t length = 0;
  std::uint32_t unused = 0;
};
static_assert(sizeof(TextIndexEntry) == 32);

// The order of an index: by key, then by number, so that each key's records are in file order.
// A function object, which a sort inlines.
struct EntryBefore {
  bool operator()(const TextIndexEntry& a, const TextIndexEntry& b) const noexcept {
    return a.key != b.key ? a.key < b.key : a.number < b.number;
  }
};
inline constexpr EntryBefore entryBefore{};

// A sorted file of index entries, searched by key.
class SpilledTextIndex {
 public:
  ~SpilledTextIndex();
  SpilledTextIndex(const SpilledTextIndex&) = delete;
  SpilledTextIndex& operator=(const SpilledTextIndex&) = delete;

  std::uint64_t size() const noexcept { return entries_; }
  // Appends the entries of key to out, in file order.
  void find(std::uint64_t key, std::vector<TextIndexEntry>& out) const;

 private:
  friend class TextIndexSpill;
  SpilledTextIndex(int fd, std::uint64_t entries, std::uint64_t blockEntries, std::vector<std::uint64_t> firstKeys);

  int fd_;
  std::uint64_t entries_;
  std::uint64_t blockEntries_;
  std::vector<std::uint64_t> firstKeys_;  // of each block
  mutable std::vector<TextIndexEntry> block_;
};

class TextIndexSpill {
 public:
  // A spill of its own temporary file; nothing when none can be made.
  static std::unique_ptr<TextIndexSpill> start();
  ~TextIndexSpill();
  TextIndexSpill(const TextIndexSpill&) = delete;
  TextIndexSpill& operator=(const TextIndexSpill&) = delete;

  // Writes sorted (entryBefore) entries as one run; false when the file does not take them.
  bool addRun(const std::vector<TextIndexEntry>& sorted);
  // The runs merged into one sorted file; nothing when it cannot be written. The spill is
  // spent.
  std::unique_ptr<SpilledTextIndex> finish();

 private:
  explicit TextIndexSpill(int fd) : fd_(fd) {}

  struct Run {
    std::uint64_t first;  // entry
    std::uint64_t entries;
  };

  int fd_;
  std::vector<Run> runs_;
  std::uint64_t entries_ = 0;
};

}  // namespace orvane::ado
