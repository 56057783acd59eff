#include "console/pages/common/page_numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/hresult.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

// The text without surrounding blanks, as plain ASCII; nullopt when it holds anything else, so
// that no digit of another script passes as a number.
std::optional<std::string> asciiTrimmed(std::wstring_view text) {
  const auto first = text.find_first_not_of(L" \t");
  if (first == std::wstring_view::npos) return std::string();
  const auto last = text.find_last_not_of(L" \t");
  std::string out;
  for (wchar_t c : text.substr(first, last - first + 1)) {
    if (c <= 0 || c > 0x7e) return std::nullopt;
    out += static_cast<char>(c);
  }
  return out;
}

std::wstring generalText(double value, int precision) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
  if (error != std::errc()) return L"0";
  return fromUtf8(std::string(buffer, end));
}

// A user who writes a comma before the fraction learns that the pages want a point: the note
// for a text that is a number with its one comma read as a point; empty for any other.
std::wstring pointWanted(const std::wstring& text) {
  const std::size_t comma = text.find(L',');
  if (comma == std::wstring::npos || text.find(L',', comma + 1) != std::wstring::npos) return {};
  std::wstring pointed = text;
  pointed[comma] = L'.';
  if (!parseDecimalNumber(pointed)) return {};
  const auto first = pointed.find_first_not_of(L" \t");
  const auto last = pointed.find_last_not_of(L" \t");
  return L" (a point comes before the fraction here: " + pointed.substr(first, last - first + 1) + L")";
}

// The refusal of a whole number: no fraction to be written after a point.
[[noreturn]] void refuseWholeNumber(const std::wstring& itemCaption, const std::wstring& text, const std::wstring& reason) {
  throw ComError(E_INVALIDARG, refusalText(itemCaption, text, parseDecimalNumber(text).has_value(), reason, false),
                 kInvalidEntryCaption);
}

std::wstring rangeText(double min, double max) {
  return summaryNumberText(min) + L" to " + summaryNumberText(max);
}

}  // namespace

std::optional<std::int32_t> parseWholeNumber(std::wstring_view text) {
  const auto ascii = asciiTrimmed(text);
  if (!ascii || ascii->empty()) return std::nullopt;
  const char* begin = ascii->data();
  const char* end = begin + ascii->size();
  if (*begin == '+') ++begin;
  std::int32_t value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<double> parseDecimalNumber(std::wstring_view text) {
  const auto ascii = asciiTrimmed(text);
  if (!ascii || ascii->empty()) return std::nullopt;
  const char* begin = ascii->data();
  const char* end = begin + ascii->size();
  if (*begin == '+') ++begin;
  double value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
  if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::wstring floatText(float value) { return generalText(value, 7); }

std::wstring summaryNumberText(double value) { return generalText(value, 6); }

std::wstring refusalText(const std::wstring& itemCaption, const std::wstring& text, bool isNumber,
                         const std::wstring& reason, bool fractions) {
  // An empty cell and a text that is no number are told so first, since the range alone would
  // not tell "1,5" or "abc" apart from a number out of range.
  if (text.find_first_not_of(L" \t") == std::wstring::npos) return L"\"" + itemCaption + L"\" is empty: " + reason;
  if (isNumber) return L"\"" + text + L"\" is not a valid \"" + itemCaption + L"\": " + reason;
  return L"\"" + text + L"\" is not a number" + (fractions ? pointWanted(text) : std::wstring()) + L": for \"" +
         itemCaption + L"\", " + reason;
}

void refuseEntry(const std::wstring& itemCaption, const std::wstring& text, const std::wstring& reason) {
  throw ComError(E_INVALIDARG, refusalText(itemCaption, text, parseDecimalNumber(text).has_value(), reason),
                 kInvalidEntryCaption);
}

std::int32_t readWholeNumber(const std::wstring& text, const std::wstring& itemCaption, std::int32_t min,
                             std::int32_t max) {
  const auto value = parseWholeNumber(text);
  if (!value || *value < min || *value > max)
    refuseWholeNumber(itemCaption, text,
                L"enter a whole number from " + std::to_wstring(min) + L" to " + std::to_wstring(max) + L".");
  return *value;
}

std::int32_t readCountLimit(const std::wstring& text, const std::wstring& itemCaption, const std::wstring& zeroTakes) {
  const auto value = parseWholeNumber(text);
  if (!value || *value < 0)
    refuseWholeNumber(itemCaption, text,
                L"enter a whole number from 1 to " + std::to_wstring(std::numeric_limits<std::int32_t>::max()) +
                    L", or 0 for " + zeroTakes + L".");
  return *value;
}

double readDecimalNumber(const std::wstring& text, const std::wstring& itemCaption, double min, double max,
                         bool minExclusive, bool maxExclusive) {
  const auto value = parseDecimalNumber(text);
  const bool below = value && (minExclusive ? *value <= min : *value < min);
  const bool above = value && (maxExclusive ? *value >= max : *value > max);
  if (!value || below || above) {
    std::wstring reason;
    if (!minExclusive && !maxExclusive)
      reason = L"enter a number from " + rangeText(min, max) + L".";
    else
      reason = std::wstring(L"enter a number ") + (minExclusive ? L"above " : L"from ") + summaryNumberText(min) +
               (maxExclusive ? L", below " : L", at most ") + summaryNumberText(max) + L".";
    refuseEntry(itemCaption, text, reason);
  }
  return *value;
}

}  // namespace orvane
