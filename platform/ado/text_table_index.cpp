#include "platform/ado/text_table_index.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>

#include "platform/ado/sqlite_number_text.h"

namespace orvane::ado {
namespace {

std::uint64_t mixed(std::uint64_t x) {
  // splitmix64's finaliser: neighbouring numbers get unrelated keys.
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// Numbers are keyed by their run: doubles in order, in runs of 16. The reading of a
// number in a text here and SQLite's own may differ by a few units in the last place (SQLite's
// is not always the nearest double, sqlite_number_text.h): they lie in one run or in
// neighbouring runs, and a lookup takes the neighbours too.
constexpr int kNumberRunBits = 4;

std::uint64_t numberRun(double number) {
  if (number == 0) number = 0;  // -0 equals 0
  std::uint64_t bits = 0;
  std::memcpy(&bits, &number, sizeof bits);
  // Sign and magnitude to an order of all doubles: negatives below positives, each in order.
  const std::uint64_t ordered = bits >> 63 ? ~bits : bits | (std::uint64_t{1} << 63);
  return ordered >> kNumberRunBits;
}

std::uint64_t runKey(std::uint64_t run) { return mixed(run); }

std::uint64_t bytesKey(std::string_view bytes, std::uint64_t kind) {
  return mixed(std::hash<std::string_view>{}(bytes) ^ kind);
}

// What of a text its key depends on: no more than any of SQLite's collations compares. NOCASE
// compares two texts of one length only up to a NUL, so nothing after one counts.
std::string_view keyedPart(std::string_view text) { return text.substr(0, text.find('\0')); }

// A text that is no number (its keyed part): equal by NOCASE (ASCII letters) and by RTRIM
// (trailing spaces) means equal folded.
std::uint64_t textKey(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  thread_local std::string folded;
  folded.assign(text);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return bytesKey(folded, 0x74657874);
}

// How a value is keyed: by the run of the number it is or reads as, or by its bytes; not at all
// when it is NULL or NaN, which SQLite makes NULL.
struct Keyed {
  enum class By { Nothing, Number, Bytes } by = By::Nothing;
  std::uint64_t value = 0;  // the number's run, or the key
};

Keyed keyedByNumber(double number) {
  if (std::isnan(number)) return {};
  return {Keyed::By::Number, numberRun(number)};
}

Keyed keyed(const CellValue& value) {
  switch (value.kind) {
    case CellValue::Kind::Integer: return keyedByNumber(static_cast<double>(value.integer));
    case CellValue::Kind::Real: return keyedByNumber(value.real);
    case CellValue::Kind::Bytes: return {Keyed::By::Bytes, bytesKey(value.bytes, 0x62797465)};
    case CellValue::Kind::Text: {
      const std::string_view part = keyedPart(value.bytes);
      if (const std::optional<double> number = sqliteNumberInText(part)) return keyedByNumber(*number);
      return {Keyed::By::Bytes, textKey(part)};
    }
    default: return {};
  }
}

std::atomic<std::size_t> mostIndexed{kMostIndexedRecords};
std::atomic<std::uint64_t> indexesMade{0};
std::atomic<std::size_t> mostHeld{0};

}  // namespace

std::optional<std::uint64_t> textIndexKey(const CellValue& value) {
  const Keyed k = keyed(value);
  switch (k.by) {
    case Keyed::By::Number: return runKey(k.value);
    case Keyed::By::Bytes: return k.value;
    default: return std::nullopt;
  }
}

bool addTextIndexLookupKeys(const CellValue& value, std::vector<std::uint64_t>& keys) {
  const Keyed k = keyed(value);
  if (k.by == Keyed::By::Bytes) keys.push_back(k.value);
  if (k.by != Keyed::By::Number) return false;
  for (const std::uint64_t near : {k.value, k.value - 1, k.value + 1}) keys.push_back(runKey(near));
  return true;
}

std::size_t mostIndexedRecords() noexcept { return mostIndexed.load(std::memory_order_relaxed); }

std::size_t replaceMostIndexedRecords(std::size_t most) noexcept {
  return mostIndexed.exchange(most == 0 ? kMostIndexedRecords : std::min(most, kMostIndexedRecords),
                              std::memory_order_relaxed);
}

std::optional<TextTableIndex> TextTableIndex::ofFile(TextFile& file, const TextLayout& layout, std::size_t column) {
  TextTableIndex index;
  std::unique_ptr<TextIndexSpill> spill;
  const auto sortEntries = [&index] { std::sort(index.entries_.begin(), index.entries_.end(), entryBefore); };
  RecordReader reader(file, layout.delimiter, layout.w3c);
  std::vector<std::wstring> record;
  if (layout.header) reader.next(record);
  CellValue cell;
  for (std::int64_t number = 1; reader.next(record); ++number) {
    textCellValue(record, column, layout, cell);
    const std::optional<std::uint64_t> key = textIndexKey(cell);
    if (!key) continue;
    const TextRecordPosition at = reader.lastRecord(number);
    if (index.add(*key, at)) continue;
    // Memory holds no more: what it holds goes to the temporary file as one sorted run. The
    // records to come are expected as many a byte as those read so far.
    if (!spill) {
      const std::uint64_t read = std::max<std::uint64_t>(at.offset, 1);
      const std::uint64_t bytes = std::max(file.bytesWhenOpened(), read);
      spill = TextIndexSpill::start(static_cast<std::uint64_t>(static_cast<double>(index.entries_.size()) *
                                                               static_cast<double>(bytes) / static_cast<double>(read)));
    }
    if (!spill) return std::nullopt;
    sortEntries();
    if (!spill->addRun(index.entries_)) return std::nullopt;
    index.entries_.clear();
    index.add(*key, at);
  }
  if (!spill) {
    index.complete();
    return index;
  }
  sortEntries();
  if (!spill->addRun(index.entries_)) return std::nullopt;
  std::vector<TextIndexEntry>().swap(index.entries_);
  index.spilled_ = spill->finish();
  if (!index.spilled_) return std::nullopt;
  ++indexesMade;
  return index;
}

bool TextTableIndex::add(std::uint64_t key, const TextRecordPosition& at) {
  const std::size_t most = mostIndexedRecords();
  if (entries_.size() >= most) return false;
  // Grown by hand: doubling past the bound would take up to twice the memory it allows.
  if (entries_.size() == entries_.capacity())
    entries_.reserve(std::min(std::max<std::size_t>(2 * entries_.capacity(), 1024), most));
  entries_.push_back(TextIndexEntry{key, at.offset, at.number, at.length, 0});
  return true;
}

void TextTableIndex::complete() {
  // By number within a key, so each key's records stay in file order; a sort in place, as a
  // stable sort would take a buffer of half the index besides.
  std::sort(entries_.begin(), entries_.end(), entryBefore);
  entries_.shrink_to_fit();
  ++indexesMade;
}

std::uint64_t TextTableIndex::size() const noexcept { return spilled_ ? spilled_->size() : entries_.size(); }

void TextIndexMatches::start(const TextTableIndex& index, const std::vector<std::uint64_t>& keys) {
  spilled_ = index.spilled_.get();
  bufferEntries_ = std::max<std::size_t>(kMostMatchesHeld / std::max<std::size_t>(keys.size(), 1), 16);
  keys_.resize(keys.size());
  heap_.clear();
  held_ = 0;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    KeyEntries& entries = keys_[k];
    entries.key = keys[k];
    entries.buffer.clear();
    if (spilled_) {
      entries.following = spilled_->lowerBound(keys[k]);
      entries.more = true;
      if (!refill(entries)) continue;
    } else {
      const auto byKey = [](const TextIndexEntry& entry, std::uint64_t wanted) { return entry.key < wanted; };
      const auto& all = index.entries_;
      const auto first = std::lower_bound(all.begin(), all.end(), keys[k], byKey);
      auto last = first;
      while (last != all.end() && last->key == keys[k]) ++last;
      if (first == last) continue;
      entries.at = &*first;
      entries.end = entries.at + (last - first);
      entries.more = false;
    }
    heap_.push_back(k);
  }
  std::make_heap(heap_.begin(), heap_.end(), [this](std::size_t a, std::size_t b) { return keys_[a].at->number > keys_[b].at->number; });
}

bool TextIndexMatches::refill(KeyEntries& entries) {
  entries.at = entries.end = nullptr;
  if (!entries.more) return false;
  held_ -= entries.buffer.size();
  spilled_->read(entries.following, bufferEntries_, entries.buffer);
  entries.following += entries.buffer.size();
  // The key's entries end where another key's begin, or at the file's end.
  std::size_t own = 0;
  while (own < entries.buffer.size() && entries.buffer[own].key == entries.key) ++own;
  entries.more = own == entries.buffer.size() && own > 0;
  entries.buffer.resize(own);
  held_ += own;
  std::size_t most = mostHeld.load(std::memory_order_relaxed);
  while (held_ > most && !mostHeld.compare_exchange_weak(most, held_, std::memory_order_relaxed)) {
  }
  if (own == 0) return false;
  entries.at = entries.buffer.data();
  entries.end = entries.at + own;
  return true;
}

bool TextIndexMatches::step(KeyEntries& entries) {
  if (++entries.at != entries.end) return true;
  return refill(entries);
}

bool TextIndexMatches::next(TextRecordPosition& at) {
  if (heap_.empty()) return false;
  const auto later = [this](std::size_t a, std::size_t b) { return keys_[a].at->number > keys_[b].at->number; };
  // The key whose next record comes first in the file: each key's entries are in file order, and
  // no record is under two keys.
  std::pop_heap(heap_.begin(), heap_.end(), later);
  KeyEntries& entries = keys_[heap_.back()];
  const TextIndexEntry& entry = *entries.at;
  at = TextRecordPosition{entry.offset, entry.length, entry.number};
  if (step(entries))
    std::push_heap(heap_.begin(), heap_.end(), later);
  else
    heap_.pop_back();
  return true;
}

std::size_t mostTextLookupEntriesHeld() noexcept { return mostHeld.load(std::memory_order_relaxed); }
void resetMostTextLookupEntriesHeld() noexcept { mostHeld.store(0, std::memory_order_relaxed); }

std::uint64_t textTableIndexesMade() noexcept { return indexesMade.load(std::memory_order_relaxed); }

}  // namespace orvane::ado
