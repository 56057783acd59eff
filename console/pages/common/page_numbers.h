// The numbers of the pages' text items, read and written in the fixed locale ('.' as the decimal
// point, no digit grouping) whatever the user's locale, so that a model file means the same on
// every desktop and a page shows what the file holds.
//
// The checked readers refuse a text that is not a number of the asked kind, or is outside the
// range, with ComError E_INVALIDARG under the caption "Invalid Entry!" whose description names
// the item, the text and what it takes. Pages read every item before they save anything, so a
// refusal leaves the model as it was. Plain functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

inline constexpr const wchar_t* kInvalidEntryCaption = L"Invalid Entry!";

// A whole number: optional blanks, an optional sign, digits, optional blanks; nullopt for any
// other text and for values outside 32 bits.
std::optional<std::int32_t> parseWholeNumber(std::wstring_view text);
// A finite decimal number ("0.35", "-2", "1e-3"); nullopt otherwise.
std::optional<double> parseDecimalNumber(std::wstring_view text);

// A 4-byte float as a page shows it: seven significant digits, trailing zeros dropped ("0.35",
// "100").
std::wstring floatText(float value);
// A number in the column summary: six significant digits, trailing zeros dropped ("0.35", "0").
std::wstring summaryNumberText(double value);

// itemCaption names the item in the refusal.
std::int32_t readWholeNumber(const std::wstring& text, const std::wstring& itemCaption, std::int32_t min,
                             std::int32_t max);
// minExclusive: min itself is refused too ("above 0"); maxExclusive likewise max ("below 1").
double readDecimalNumber(const std::wstring& text, const std::wstring& itemCaption, double min, double max,
                         bool minExclusive = false, bool maxExclusive = false);

// A limit of how many a run takes where 0 takes every one (of the events, of the rows): a whole
// number from 0 to 2147483647. zeroTakes says what 0 takes ("every event") in the refusal, so
// that a user who typed -1 for "no limit" learns the limit's own word for it.
std::int32_t readCountLimit(const std::wstring& text, const std::wstring& itemCaption, const std::wstring& zeroTakes);

// The refusal the readers raise, for checks of the pages' own (reason: what the item takes,
// "enter a number above 0."): "\"abc\" is not a number: for \"High\", <reason>", "\"High\" is
// empty: <reason>", or for a number "\"1.5\" is not a valid \"High\": <reason>". A text that
// would be a number with its comma read as a point ("0,005") is told that a point is wanted:
// "\"0,005\" is not a number (a point comes before the fraction here: 0.005): for ...".
[[noreturn]] void refuseEntry(const std::wstring& itemCaption, const std::wstring& text, const std::wstring& reason);
// The words of such a refusal, for an item that reads numbers in forms of its own: isNumber
// says whether text is a number in them (then it lies outside what the item takes); without
// fractions (whole numbers) a comma is not told of.
std::wstring refusalText(const std::wstring& itemCaption, const std::wstring& text, bool isNumber,
                         const std::wstring& reason, bool fractions = true);

}  // namespace orvane
