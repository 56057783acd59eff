#include "platform/ado/text_index_spill.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <queue>
#include <stdexcept>
#include <utility>

#include "platform/ado/text_table_file.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/interruption.h"
#include "platform/win32/last_error.h"
#include "platform/win32/temp_file.h"

namespace orvane::ado {
namespace {

constexpr std::uint64_t kEntryBytes = sizeof(TextIndexEntry);
// Entries a block of the sorted file holds at least (4 KB), and the most first keys of blocks
// kept (8 MB): a longer file has longer blocks.
constexpr std::uint64_t kLeastBlockEntries = 128;
constexpr std::uint64_t kMostBlocks = std::uint64_t{1} << 20;
// Entries a run's buffer holds while the runs are merged, and the merged file's.
constexpr std::uint64_t kRunBufferEntries = 1024;
constexpr std::uint64_t kOutputBufferEntries = 2048;
constexpr std::size_t kEntriesBetweenInterruptionChecks = 4096;
// The most a folder keeps free for others whatever its size.
constexpr std::uint64_t kMostReserve = std::uint64_t{1} << 30;

std::mutex spaceLock;
std::optional<TemporarySpace> replacedSpace;  // a test's, under spaceLock

bool writeAll(int fd, const TextIndexEntry* entries, std::uint64_t count, std::uint64_t at) {
  const char* bytes = reinterpret_cast<const char*>(entries);
  std::uint64_t left = count * kEntryBytes;
  std::uint64_t offset = at * kEntryBytes;
  while (left > 0) {
    const ssize_t written = ::pwrite(fd, bytes, left, static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written, left -= static_cast<std::uint64_t>(written), offset += static_cast<std::uint64_t>(written);
  }
  return true;
}

// Reads count entries from entry `at`; the system's error code when it cannot (a file shorter
// than written reads as EIO).
int readAll(int fd, TextIndexEntry* entries, std::uint64_t count, std::uint64_t at) {
  char* bytes = reinterpret_cast<char*>(entries);
  std::uint64_t left = count * kEntryBytes;
  std::uint64_t offset = at * kEntryBytes;
  while (left > 0) {
    const ssize_t read = ::pread(fd, bytes, left, static_cast<off_t>(offset));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return errno;
    if (read == 0) return EIO;
    bytes += read, left -= static_cast<std::uint64_t>(read), offset += static_cast<std::uint64_t>(read);
  }
  return 0;
}

// A run while the runs are merged: its entries not yet taken, a buffer of them at a time.
struct RunReader {
  std::uint64_t next;  // the entry after the buffer's
  std::uint64_t end;
  std::vector<TextIndexEntry> buffer;
  std::size_t at = 0;

  // The buffer filled again; false at the run's end or when the file cannot be read.
  bool refill(int fd, bool& failed) {
    const std::uint64_t count = std::min<std::uint64_t>(kRunBufferEntries, end - next);
    buffer.resize(count);
    at = 0;
    if (count == 0) return false;
    if (readAll(fd, buffer.data(), count, next) != 0) {
      failed = true;
      return false;
    }
    next += count;
    return true;
  }
  const TextIndexEntry& current() const { return buffer[at]; }
};

}  // namespace

SpilledTextIndex::SpilledTextIndex(int fd, std::uint64_t entries, std::uint64_t blockEntries,
                                   std::vector<std::uint64_t> firstKeys)
    : fd_(fd), entries_(entries), blockEntries_(blockEntries), firstKeys_(std::move(firstKeys)) {}

SpilledTextIndex::~SpilledTextIndex() { ::close(fd_); }

void SpilledTextIndex::read(std::uint64_t at, std::uint64_t count, std::vector<TextIndexEntry>& out) const {
  out.resize(static_cast<std::size_t>(at < entries_ ? std::min(count, entries_ - at) : 0));
  if (out.empty()) return;
  if (const int error = readAll(fd_, out.data(), out.size(), at))
    textError(L"The temporary file of a text table's index could not be read: " + fromUtf8(systemErrorText(error)));
}

std::uint64_t SpilledTextIndex::lowerBound(std::uint64_t key) const {
  // The key's entries begin in the last block that begins below it, or else at the first block
  // that begins with it or above.
  std::size_t block = static_cast<std::size_t>(std::lower_bound(firstKeys_.begin(), firstKeys_.end(), key) - firstKeys_.begin());
  if (block == 0) return 0;
  --block;
  const std::uint64_t first = block * blockEntries_;
  read(first, blockEntries_, block_);
  const auto at = std::lower_bound(block_.begin(), block_.end(), key,
                                   [](const TextIndexEntry& entry, std::uint64_t wanted) { return entry.key < wanted; });
  return first + static_cast<std::uint64_t>(at - block_.begin());
}

void SpilledTextIndex::find(std::uint64_t key, std::vector<TextIndexEntry>& out) const {
  for (std::uint64_t at = lowerBound(key); at < entries_; at += blockEntries_) {
    read(at, blockEntries_, block_);
    for (const TextIndexEntry& entry : block_) {
      if (entry.key != key) return;
      out.push_back(entry);
    }
  }
}

bool spillLeavesRoom(const TemporarySpace& space, std::uint64_t bytes) noexcept {
  const std::uint64_t reserve = std::min(space.size / 16, kMostReserve);
  return space.free >= reserve && space.free - reserve >= bytes;
}

void replaceTemporarySpace(std::optional<TemporarySpace> space) noexcept {
  const std::lock_guard<std::mutex> lock(spaceLock);
  replacedSpace = space;
}

bool TextIndexSpill::roomFor(int fd, std::uint64_t bytes) {
  TemporarySpace space;
  {
    const std::lock_guard<std::mutex> lock(spaceLock);
    if (replacedSpace) return spillLeavesRoom(*replacedSpace, bytes);
  }
  struct statvfs status {};
  // A file system that states no room (a share, some FUSE ones) is written until a write fails.
  if (::fstatvfs(fd, &status) != 0 || status.f_blocks == 0) return true;
  space.free = static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
  space.size = static_cast<std::uint64_t>(status.f_blocks) * status.f_frsize;
  return spillLeavesRoom(space, bytes);
}

std::unique_ptr<TextIndexSpill> TextIndexSpill::start(std::uint64_t expectedEntries) {
  int fd = -1;
  try {
    fd = createNamelessTempFile();
  } catch (const std::runtime_error&) {
    return nullptr;  // the caller reads the file for each lookup instead
  }
  std::unique_ptr<TextIndexSpill> spill(new TextIndexSpill(fd));
  if (!roomFor(fd, 2 * expectedEntries * kEntryBytes)) return nullptr;
  return spill;
}

TextIndexSpill::~TextIndexSpill() {
  if (fd_ >= 0) ::close(fd_);
}

bool TextIndexSpill::addRun(const std::vector<TextIndexEntry>& sorted) {
  if (sorted.empty()) return true;
  if (!roomFor(fd_, sorted.size() * kEntryBytes)) return false;
  if (!writeAll(fd_, sorted.data(), sorted.size(), entries_)) return false;
  runs_.push_back(Run{entries_, sorted.size()});
  entries_ += sorted.size();
  return true;
}

std::unique_ptr<SpilledTextIndex> TextIndexSpill::finish() {
  int merged = -1;
  try {
    merged = createNamelessTempFile();
  } catch (const std::runtime_error&) {
    return nullptr;
  }
  struct Closing {
    int& fd;
    ~Closing() {
      if (fd >= 0) ::close(fd);
    }
  } closing{merged};
  if (!roomFor(merged, entries_ * kEntryBytes)) return nullptr;

  bool failed = false;
  std::vector<RunReader> readers;
  readers.reserve(runs_.size());
  for (const Run& run : runs_) {
    readers.push_back(RunReader{run.first, run.first + run.entries, {}});
    readers.back().refill(fd_, failed);
  }
  if (failed) return nullptr;
  // The run whose current entry comes first on top.
  const auto later = [&readers](std::size_t a, std::size_t b) {
    return entryBefore(readers[b].current(), readers[a].current());
  };
  std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> next(later);
  for (std::size_t r = 0; r < readers.size(); ++r)
    if (!readers[r].buffer.empty()) next.push(r);

  std::uint64_t blockEntries = kLeastBlockEntries;
  while (entries_ / blockEntries > kMostBlocks) blockEntries *= 2;
  std::vector<std::uint64_t> firstKeys;
  firstKeys.reserve(static_cast<std::size_t>(entries_ / blockEntries + 1));
  std::vector<TextIndexEntry> output;
  output.reserve(kOutputBufferEntries);
  std::uint64_t written = 0;
  InterruptionPace pace(kEntriesBetweenInterruptionChecks);
  while (!next.empty()) {
    pace.step();
    const std::size_t r = next.top();
    next.pop();
    RunReader& run = readers[r];
    const TextIndexEntry& entry = run.current();
    if ((written + output.size()) % blockEntries == 0) firstKeys.push_back(entry.key);
    output.push_back(entry);
    if (++run.at < run.buffer.size() || run.refill(fd_, failed)) next.push(r);
    if (failed) return nullptr;
    if (output.size() == kOutputBufferEntries) {
      if (!writeAll(merged, output.data(), output.size(), written)) return nullptr;
      written += output.size();
      output.clear();
    }
  }
  if (!writeAll(merged, output.data(), output.size(), written)) return nullptr;
  written += output.size();
  // The runs are no longer needed: their file goes now, not with the index.
  ::close(std::exchange(fd_, -1));
  const int fd = std::exchange(merged, -1);
  return std::unique_ptr<SpilledTextIndex>(new SpilledTextIndex(fd, written, blockEntries, std::move(firstKeys)));
}

}  // namespace orvane::ado
