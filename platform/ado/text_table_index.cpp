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
    // Memory holds no more: what it holds goes to the temporary file as one sorted run.
    if (!spill) spill = TextIndexSpill::start();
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

void TextTableIndex::find(const std::vector<std::uint64_t>& keys, std::vector<TextRecordPosition>& records) const {
  records.clear();
  if (spilled_) {
    foundEntries_.clear();
    for (const std::uint64_t key : keys) spilled_->find(key, foundEntries_);
    for (const TextIndexEntry& entry : foundEntries_)
      records.push_back(TextRecordPosition{entry.offset, entry.length, entry.number});
  } else {
    for (const std::uint64_t key : keys) {
      auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                                 [](const TextIndexEntry& entry, std::uint64_t wanted) { return entry.key < wanted; });
      for (; at != entries_.end() && at->key == key; ++at)
        records.push_back(TextRecordPosition{at->offset, at->length, at->number});
    }
  }
  if (keys.size() < 2) return;  // one key's records are in file order already
  std::sort(records.begin(), records.end(),
            [](const TextRecordPosition& a, const TextRecordPosition& b) { return a.number < b.number; });
  records.erase(std::unique(records.begin(), records.end(),
                            [](const TextRecordPosition& a, const TextRecordPosition& b) { return a.number == b.number; }),
                records.end());
}

std::uint64_t textTableIndexesMade() noexcept { return indexesMade.load(std::memory_order_relaxed); }

}  // namespace orvane::ado
