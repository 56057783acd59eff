// The readers of the pages' number cells: what each refuses, and that the refusal is in the
// page's own words, naming the cell, its text and what it takes.
#include "console/pages/common/page_numbers.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

// The refusal's text, or "" when the reader took the text.
std::wstring refusalOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), E_INVALIDARG);
    EXPECT_EQ(e.source(), L"Invalid Entry!");
    return e.description();
  }
  return L"";
}

TEST(PageNumbers, EachReaderRefusesInThePagesWordsNamingTheCellAndWhatItTakes) {
  const auto limit = [](const wchar_t* text) {
    return [text] { readCountLimit(text, L"Maximum training events number", L"every event"); };
  };
  const auto fraction = [](const wchar_t* text) {
    return [text] { readDecimalNumber(text, L"Holdout coefficient", 0.0, 1.0, false, true); };
  };
  const auto days = [](const wchar_t* text) { return [text] { readWholeNumber(text, L"Last X days", 1, 36500); }; };
  struct Case {
    const char* what;
    std::function<void()> read;
    const wchar_t* said;  // "" when taken
  };
  const Case cases[] = {
      {"0 takes every event", limit(L"0"), L""},
      {"a limit", limit(L" 5000 "), L""},
      {"-5 is no limit",
       limit(L"-5"),
       L"\"-5\" is not a valid \"Maximum training events number\": enter a whole number from 1 to 2147483647, "
       L"or 0 for every event."},
      {"a word", limit(L"abc"), L"\"abc\" is not a number: for \"Maximum training events number\", enter a whole"},
      {"a fraction for a count", limit(L"2.5"), L"\"2.5\" is not a valid \"Maximum training events number\""},
      {"beyond 32 bits", limit(L"99999999999"), L"\"99999999999\" is not a valid"},
      {"an empty cell", limit(L""), L"\"Maximum training events number\" is empty: enter a whole number"},
      {"a comma for the point", fraction(L" 0,5"),
       L"\" 0,5\" is not a number (a point comes before the fraction here: 0.5): for \"Holdout coefficient\", enter a "
       L"number from 0, below 1."},
      // Whole numbers have no fraction to write after a point, and a word no number in it.
      {"a comma in a whole number", days(L"1,5"), L"\"1,5\" is not a number: for \"Last X days\", enter"},
      {"two commas", fraction(L"0,5,1"), L"\"0,5,1\" is not a number: for \"Holdout coefficient\""},
      {"the excluded end", fraction(L"1"),
       L"\"1\" is not a valid \"Holdout coefficient\": enter a number from 0, below 1."},
      {"a share", fraction(L"0.25"), L""},
      {"no days", days(L"0"), L"\"0\" is not a valid \"Last X days\": enter a whole number from 1 to 36500."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring said = refusalOf(c.read);
    if (*c.said == L'\0')
      EXPECT_EQ(said, L"") << toUtf8(said);
    else
      EXPECT_EQ(said.rfind(c.said, 0), 0u) << toUtf8(said);
  }
}

}  // namespace
}  // namespace orvane
