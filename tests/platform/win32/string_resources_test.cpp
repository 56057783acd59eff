/*
 * Checks the string-table lookups: registering tables for a scope, lookup by number, %-insert
 * formatting, and gathering into a VT_BSTR safe array. Among registered tables the first that
 * holds a number wins. An empty string counts as missing, so a later table can supply it, and an
 * unknown number throws.
 */
#include "platform/win32/string_resources.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/oleaut/safe_array.h"

namespace orvane {
namespace {

constexpr StringResource kConsoleStrings[] = {
    {102, L"Data Sources"},
    {103, L"Data Compiler"},
    {358, L"Model with the name '%1' already exists."},
    {371, L"Operation failed."},
    {400, L""},
};
constexpr StringResource kOverride[] = {{400, L"second table"}, {102, L"not used: the first table wins"}};

TEST(StringResources, LookupFormattingAndArrays) {
  StringTableRegistration console(kConsoleStrings);
  // %1 in entry 358 is replaced by the single insert.
  EXPECT_EQ(formatResourceString(358, {L"Perimeter"}), L"Model with the name 'Perimeter' already exists.");
  const Variant array = resourceStringArray({102, 103});
  ASSERT_EQ(array.vt(), VT_ARRAY | VT_BSTR);
  EXPECT_EQ(array.array().data(), (std::vector<Variant>{Variant(L"Data Sources"), Variant(L"Data Compiler")}));
  // Without a description of its own, the error text is the resource string followed by the
  // HRESULT as a signed decimal. E_FAIL, 0x80004005, reads as -2147467259.
  EXPECT_EQ(comErrorText(ComError(E_FAIL), 371), L"Operation failed. HRESULT=-2147467259");
  // A ComError that carries its own description shows only that text.
  EXPECT_EQ(comErrorText(ComError(E_FAIL, L"Disk full"), 371), L"Disk full");

  EXPECT_THROW(loadResourceString(400), std::runtime_error);  // empty counts as missing
  {
    StringTableRegistration second(kOverride);
    EXPECT_EQ(loadResourceString(400), L"second table");
    EXPECT_EQ(loadResourceString(102), L"Data Sources");
  }
  // Once the second registration's scope ends, its entries are gone again. One unknown number in
  // an array request fails the whole request.
  EXPECT_THROW(loadResourceString(400), std::runtime_error);
  EXPECT_THROW(resourceStringArray({102, 999}), std::runtime_error);
}

TEST(StringResources, MessageTemplates) {
  struct Case {
    const wchar_t* text;
    std::vector<std::wstring> inserts;
    const wchar_t* expected;
  };
  // %% gives a percent and %n gives CR LF; %0 ends the output, and !s! is a format spec. "%11"
  // reads two digits as insert eleven. A missing insert, a trailing % or an unclosed spec gives an
  // empty result.
  const std::vector<Case> cases = {
      {L"%1 and %2", {L"a", L"b"}, L"a and b"},
      {L"%2%1", {L"a", L"b"}, L"ba"},
      {L"100%% of %1!s!.", {L"rows"}, L"100% of rows."},
      {L"line%nnext", {}, L"line\r\nnext"},
      {L"stop%0 here", {}, L"stop"},
      {L"%11", {L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"10", L"eleven"}, L"eleven"},
      {L"%1 %.", {L"x"}, L"x ."},
      {L"needs %2", {L"only one"}, L""},  // rejected: no second insert
      {L"ends in %", {}, L""},
      {L"%1!d", {L"x"}, L""},
      {L"%1", {L"%2 stays"}, L"%2 stays"},  // inserts are not read again
  };
  for (const auto& c : cases) EXPECT_EQ(formatMessage(c.text, c.inserts), c.expected) << std::wstring(c.text).size();
}

}  // namespace
}  // namespace orvane
