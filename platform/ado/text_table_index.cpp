#include "platform/ado/text_table_index.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>

namespace orvane::ado {
namespace {

// The blanks SQLite skips around a number it reads from a text.
bool isSqliteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The number a text reads as when a comparison gives it numeric affinity, blanks around it;
// nothing when it is no number. Read without the C library's locale (a host program such as Qt
// sets LC_NUMERIC from the environment). It takes a few texts SQLite does not ("inf", "nan"):
// such a text is keyed as a number and found with numbers, which the statement's own comparison
// then turns down.
std::optional<double> numberInText(std::string_view text) {
  while (!text.empty() && isSqliteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSqliteSpace(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (end != text.data() + text.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    // Beyond a double: SQLite reads it as an infinity, or as zero when its exponent is negative.
    const std::size_t exponent = text.find_first_of("eE");
    const bool tiny = exponent != std::string_view::npos && text.substr(exponent + 1, 1) == "-";
    const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    return text.front() == '-' ? -magnitude : magnitude;
  }
  if (error != std::errc()) return std::nullopt;
  return number;
}

std::uint64_t mixed(std::uint64_t x) {
  // splitmix64's finaliser: neighbouring numbers get unrelated keys.
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

std::uint64_t numberKey(double number) {
  if (number == 0) number = 0;  // -0 equals 0
  if (std::isnan(number)) number = std::numeric_limits<double>::quiet_NaN();
  std::uint64_t bits = 0;
  std::memcpy(&bits, &number, sizeof bits);
  return mixed(bits);
}

std::uint64_t bytesKey(std::string_view bytes, std::uint64_t kind) {
  return mixed(std::hash<std::string_view>{}(bytes) ^ kind);
}

// A text that is no number: equal by NOCASE (ASCII letters) and by RTRIM (trailing spaces) means
// equal folded.
std::uint64_t textKey(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  thread_local std::string folded;
  folded.assign(text);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return bytesKey(folded, 0x74657874);
}

// The number value stands for, if it is or reads as one.
std::optional<double> numberOf(const CellValue& value) {
  switch (value.kind) {
    case CellValue::Kind::Integer: return static_cast<double>(value.integer);
    case CellValue::Kind::Real: return value.real;
    case CellValue::Kind::Text: return numberInText(value.bytes);
    default: return std::nullopt;
  }
}

std::atomic<std::size_t> mostIndexed{kMostIndexedRecords};

}  // namespace

std::optional<std::uint64_t> textIndexKey(const CellValue& value) {
  if (value.kind == CellValue::Kind::Null) return std::nullopt;
  if (const std::optional<double> number = numberOf(value)) return numberKey(*number);
  if (value.kind == CellValue::Kind::Bytes) return bytesKey(value.bytes, 0x62797465);
  return textKey(value.bytes);
}

void addTextIndexLookupKeys(const CellValue& value, std::vector<std::uint64_t>& keys) {
  if (const std::optional<double> number = numberOf(value)) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    for (const double near : {*number, std::nextafter(*number, -kInfinity), std::nextafter(*number, kInfinity)})
      keys.push_back(numberKey(near));
  } else if (const std::optional<std::uint64_t> key = textIndexKey(value)) {
    keys.push_back(*key);
  }
}

std::size_t mostIndexedRecords() noexcept { return mostIndexed.load(std::memory_order_relaxed); }

std::size_t replaceMostIndexedRecords(std::size_t most) noexcept {
  return mostIndexed.exchange(most == 0 ? kMostIndexedRecords : std::min(most, kMostIndexedRecords),
                              std::memory_order_relaxed);
}

std::optional<TextTableIndex> TextTableIndex::ofFile(TextFile& file, const TextLayout& layout, std::size_t column) {
  TextTableIndex index;
  RecordReader reader(file, layout.delimiter, layout.w3c);
  std::vector<std::wstring> record;
  if (layout.header) reader.next(record);
  CellValue cell;
  for (std::int64_t number = 1; reader.next(record); ++number) {
    textCellValue(record, column, layout, cell);
    const std::optional<std::uint64_t> key = textIndexKey(cell);
    if (key && !index.add(*key, reader.lastRecord(number))) return std::nullopt;
  }
  index.complete();
  return index;
}

bool TextTableIndex::add(std::uint64_t key, const TextRecordPosition& at) {
  const std::size_t most = mostIndexedRecords();
  if (entries_.size() >= most) return false;
  // Grown by hand: doubling past the bound would take up to twice the memory it allows.
  if (entries_.size() == entries_.capacity())
    entries_.reserve(std::min(std::max<std::size_t>(2 * entries_.capacity(), 1024), most));
  entries_.push_back(Entry{key, at});
  return true;
}

void TextTableIndex::complete() {
  // By number within a key, so each key's records stay in file order; a sort in place, as a
  // stable sort would take a buffer of half the index besides.
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return a.key != b.key ? a.key < b.key : a.at.number < b.at.number;
  });
  entries_.shrink_to_fit();
}

void TextTableIndex::clear() noexcept { std::vector<Entry>().swap(entries_); }

void TextTableIndex::find(const std::vector<std::uint64_t>& keys, std::vector<TextRecordPosition>& records) const {
  records.clear();
  for (const std::uint64_t key : keys) {
    auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const Entry& entry, std::uint64_t wanted) { return entry.key < wanted; });
    for (; at != entries_.end() && at->key == key; ++at) records.push_back(at->at);
  }
  if (keys.size() < 2) return;  // one key's records are in file order already
  std::sort(records.begin(), records.end(),
            [](const TextRecordPosition& a, const TextRecordPosition& b) { return a.number < b.number; });
  records.erase(std::unique(records.begin(), records.end(),
                            [](const TextRecordPosition& a, const TextRecordPosition& b) { return a.number == b.number; }),
                records.end());
}

}  // namespace orvane::ado
