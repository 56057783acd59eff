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
// of 128 entries, more when the file has more than 128 M: at most 8 MB). A lookup finds where
// its key's entries begin by one read of a block (lowerBound) and reads them on from there a few
// at a time (read), never all of a key's at once (text_table_index.h).
//
// The files lie in the temporary folder (temp_file.h: $TMPDIR, else /tmp); they take 32 bytes a
// record, twice that while the runs are merged, on its disk, or in memory where that folder is a
// file system in memory (tmpfs). A spill leaves the folder room for others: it is not begun when
// the folder's free space would fall below its reserve (spillLeavesRoom) with the records the
// file is expected to hold, and it is given up when a run or the merge would take the folder
// below it. A spill that cannot be made (no temporary folder, a full disk, no room) says so by
// its result, and the caller reads the file for each lookup instead. Merging asks the thread's interruption (ComError E_ABORT). A failed read of a made
// index throws the text back end's error. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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
  // The first entry whose key is not below key (size() when none): one read of a block.
  std::uint64_t lowerBound(std::uint64_t key) const;
  // Puts in out the entries from entry `at` on, up to count of them (fewer at the end).
  void read(std::uint64_t at, std::uint64_t count, std::vector<TextIndexEntry>& out) const;
  // Appends the entries of key to out, in file order.
  void find(std::uint64_t key, std::vector<TextIndexEntry>& out) const;

 private:
  friend class TextIndexSpill;
  SpilledTextIndex(int fd, std::uint64_t entries, std::uint64_t blockEntries, std::vector<std::uint64_t> firstKeys);

  int fd_;
  std::uint64_t entries_;
  std::uint64_t blockEntries_;
  std::vector<std::uint64_t> firstKeys_;  // of each block
  mutable std::vector<TextIndexEntry> block_;  // lowerBound's and find's
};

// The room of a temporary file's file system: the bytes free for this user, and its size.
struct TemporarySpace {
  std::uint64_t free = 0;
  std::uint64_t size = 0;
};
// Whether writing bytes more leaves the file system its reserve free: a sixteenth of its size, at
// most 1 GiB.
bool spillLeavesRoom(const TemporarySpace& space, std::uint64_t bytes) noexcept;
// For tests: the room every spill sees from now on instead of its file system's (nothing: the
// file system's again).
void replaceTemporarySpace(std::optional<TemporarySpace> space) noexcept;

class TextIndexSpill {
 public:
  // A spill of its own temporary file for about expectedEntries entries; nothing when none can be
  // made or its folder has no room for them (twice their size, for the merge) and its reserve.
  static std::unique_ptr<TextIndexSpill> start(std::uint64_t expectedEntries = 0);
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
  // Whether the folder of fd takes bytes more and keeps its reserve.
  static bool roomFor(int fd, std::uint64_t bytes);

  struct Run {
    std::uint64_t first;  // entry
    std::uint64_t entries;
  };

  int fd_;
  std::vector<Run> runs_;
  std::uint64_t entries_ = 0;
};

}  // namespace orvane::ado
