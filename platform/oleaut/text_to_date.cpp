// Reading dates from text, as the automation conversion does: lenient about separators, the
// locale deciding only the order of day and month.
#include <cmath>
#include <ctime>
#include <vector>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/ole_date.h"
#include "platform/oleaut/text_case.h"

namespace orvane {

namespace {

// One lexical unit of the input: a run of digits, a run of letters folded to lower case so it can
// be matched against folded names, a colon, or one separator character.
struct Token {
  enum Kind { Number, Word, Colon, Separator } kind;
  std::wstring text;
  int value = 0;   // Number: its value (capped)
  int digits = 0;  // Number: count of digits
};

bool isDateSeparator(wchar_t c, const LocaleInfo& locale) {
  return c == L'/' || c == L'-' || c == L'.' || c == L',' || c == L' ' || c == L'\t' ||
         c == locale.dateSeparator;
}

bool isLetter(wchar_t c) {
  // Every character above 0x7F except the no-break space counts as a letter, so month and weekday
  // names of non-English locales stay in one word; the no-break space is taken as a separator by
  // tokenize instead.
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c > 0x7F && c != L'\u00A0');
}

// Appends the tokens of text to the caller's vector, or returns false on the first character that
// is neither digit, letter, colon nor separator, such as "+" or "#"; the caller then answers
// DISP_E_TYPEMISMATCH.
bool tokenize(const std::wstring& text, const LocaleInfo& locale, std::vector<Token>& tokens) {
  for (std::size_t i = 0; i < text.size();) {
    const wchar_t c = text[i];
    if (c >= L'0' && c <= L'9') {
      Token t{Token::Number, {}, 0, 0};
      while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
        // The value stops growing once it reaches 100000000, so a long run of digits cannot
        // overflow int, while text and digits still take every digit.
        if (t.value < 100000000) t.value = t.value * 10 + (text[i] - L'0');
        t.text += text[i++];
        ++t.digits;
      }
      tokens.push_back(t);
    } else if (isLetter(c)) {
      Token t{Token::Word, {}, 0, 0};
      while (i < text.size() && isLetter(text[i])) {
        t.text += foldCase(text[i++]);
      }
      tokens.push_back(t);
    } else if (c == L':') {
      tokens.push_back({Token::Colon, L":", 0, 0});
      ++i;
    } else if (isDateSeparator(c, locale) || c == L'\r' || c == L'\n' || c == L'\u00A0') {
      tokens.push_back({Token::Separator, std::wstring(1, c), 0, 0});
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

std::wstring folded(const wchar_t* text) {
  std::wstring s = text;
  for (wchar_t& c : s) c = foldCase(c);
  return s;
}

// 1..12 for a month name or abbreviation of the locale or of English ("sept" too); 0 otherwise.
int monthOfWord(const std::wstring& word, const LocaleInfo& locale) {
  // For each month the locale's name and abbreviation and the English ones are all tried before
  // the next month, and the first month with a match wins.
  const LocaleInfo& english = localeInfo(kLocaleEnglishUS);
  for (int m = 0; m < 12; ++m) {
    if (word == folded(locale.monthNames[m]) || word == folded(locale.monthAbbreviations[m]) ||
        word == folded(english.monthNames[m]) || word == folded(english.monthAbbreviations[m])) {
      return m + 1;
    }
  }
  return word == L"sept" ? 9 : 0;
}

// Weekday words are only recognised so that parseTokens can skip them; they add nothing to the
// date.
bool isWeekdayWord(const std::wstring& word, const LocaleInfo& locale) {
  const LocaleInfo& english = localeInfo(kLocaleEnglishUS);
  for (int d = 0; d < 7; ++d) {
    if (word == folded(locale.dayNames[d]) || word == folded(locale.dayAbbreviations[d]) ||
        word == folded(english.dayNames[d]) || word == folded(english.dayAbbreviations[d])) {
      return true;
    }
  }
  return false;
}

// 1 for AM, 2 for PM (English or the locale's designators), 0 otherwise.
int designatorOfWord(const std::wstring& word, const LocaleInfo& locale) {
  // The single letters also count, so "3p" (the number 3, then the word "p") reads as 15:00.
  if (word == L"am" || word == L"a" || (*locale.amDesignator && word == folded(locale.amDesignator))) return 1;
  if (word == L"pm" || word == L"p" || (*locale.pmDesignator && word == folded(locale.pmDesignator))) return 2;
  return 0;
}

// The year used when the text gives none, taken from the local clock in the local time zone.
int currentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

// Two-digit years fall in 1930..2029; longer ones are taken as written.
int fullYear(const Token& t) {
  // Example: "29" gives 2029 and "30" gives 1930, while "029", having three digits, stays the year
  // 29.
  if (t.digits <= 2) return t.value < 30 ? 2000 + t.value : 1900 + t.value;
  return t.value;
}

// What parseTokens gathers: the numbers the time did not use, in order; the month from a name (0
// for none); the time fields; the designator (1 AM, 2 PM, 0 none).
struct Parsed {
  std::vector<Token> dateNumbers;
  int monthName = 0;
  bool hasTime = false;
  int hour = 0, minute = 0, second = 0, milliseconds = 0;
  int designator = 0;
};

// Walks the tokens once, taking a time from the first number followed by a colon or a designator
// and leaving every other number to resolveDate; a stray colon, a second month name or time, a
// designator before any time, or an unknown word gives DISP_E_TYPEMISMATCH.
HRESULT parseTokens(const std::vector<Token>& tokens, const LocaleInfo& locale, Parsed& p) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind == Token::Separator) continue;
    if (t.kind == Token::Colon) return DISP_E_TYPEMISMATCH;
    if (t.kind == Token::Word) {
      if (const int m = monthOfWord(t.text, locale)) {
        if (p.monthName) return DISP_E_TYPEMISMATCH;
        p.monthName = m;
      } else if (const int d = designatorOfWord(t.text, locale)) {
        // The hour must come first: in "3 pm" the number sets hasTime before the word is read,
        // while "pm 3" fails here.
        if (p.designator || !p.hasTime) return DISP_E_TYPEMISMATCH;
        p.designator = d;
      } else if (t.text == L"t" && p.dateNumbers.size() == 3 && !p.hasTime) {
        continue;  // ISO "2004-01-05T15:04:05"
      } else if (!isWeekdayWord(t.text, locale)) {
        return DISP_E_TYPEMISMATCH;
      }
      continue;
    }
    // A number: the hour of a time when a colon or a designator follows it.
    std::size_t next = i + 1;
    while (next < tokens.size() && tokens[next].kind == Token::Separator && tokens[next].text == L" ") ++next;
    // The colon must follow the number directly, while spaces may stand before a designator: "3
    // pm" and "3pm" are times, but in "3 :04" the 3 becomes a date number and the colon then
    // fails.
    const bool colonFollows = i + 1 < tokens.size() && tokens[i + 1].kind == Token::Colon;
    const bool designatorFollows = next < tokens.size() && tokens[next].kind == Token::Word &&
                                   designatorOfWord(tokens[next].text, locale) != 0;
    if (!colonFollows && !designatorFollows) {
      p.dateNumbers.push_back(t);
      continue;
    }
    if (p.hasTime) return DISP_E_TYPEMISMATCH;
    p.hasTime = true;
    p.hour = t.value;
    if (colonFollows) {
      // h:mm[:ss[.fff]]
      if (i + 2 >= tokens.size() || tokens[i + 2].kind != Token::Number || tokens[i + 2].digits > 2) {
        return DISP_E_TYPEMISMATCH;
      }
      p.minute = tokens[i + 2].value;
      i += 2;
      // i now indexes the minutes; optional seconds follow the same two-digit rule.
      if (i + 2 < tokens.size() && tokens[i + 1].kind == Token::Colon) {
        if (tokens[i + 2].kind != Token::Number || tokens[i + 2].digits > 2) return DISP_E_TYPEMISMATCH;
        p.second = tokens[i + 2].value;
        i += 2;
        // Fractions of a second: "15:04:05.123" (database texts carry them).
        if (i + 2 < tokens.size() && tokens[i + 1].kind == Token::Separator &&
            (tokens[i + 1].text == L"." || tokens[i + 1].text[0] == locale.decimalSeparator) &&
            tokens[i + 2].kind == Token::Number) {
          const Token& f = tokens[i + 2];
          double fraction = 0, scale = 0.1;
          // Example: "05.1239" gives a fraction of 0.1239, and 0.1239 * 1000 + 0.5 = 124.4, so 124
          // ms; "05.9999" rounds to 1000 and is held at 999.
          for (wchar_t ch : f.text) fraction += (ch - L'0') * scale, scale /= 10;
          p.milliseconds = static_cast<int>(fraction * 1000 + 0.5);
          if (p.milliseconds > 999) p.milliseconds = 999;
          i += 2;
        }
      } else if (i + 1 < tokens.size() && tokens[i + 1].kind == Token::Colon) {
        return DISP_E_TYPEMISMATCH;
      }
    }
  }
  return S_OK;
}

// Resolves day, month and year from the date numbers; false when they make no date.
bool resolveDate(const Parsed& p, const LocaleInfo& locale, int& year, int& month, int& day) {
  const std::vector<Token>& n = p.dateNumbers;
  // A number is a year when it has three or more digits or exceeds 31: "2004" and "45" are years,
  // "07" is not.
  const auto isYear = [](const Token& t) { return t.digits >= 3 || t.value > 31; };
  if (p.monthName) {
    month = p.monthName;
    // "Jan 2004" gives 1 January 2004; "5 Jan" gives 5 January of the current year.
    if (n.size() == 1) {
      if (isYear(n[0])) year = fullYear(n[0]), day = 1;
      else year = currentYear(), day = n[0].value;
    } else if (n.size() == 2) {
      // "2004 Jan 5" reads the year first; "5 Jan 04" reads day 5 of 2004.
      if (isYear(n[0])) year = fullYear(n[0]), day = n[1].value;
      else day = n[0].value, year = fullYear(n[1]);
    } else {
      return false;
    }
    return true;
  }
  const std::wstring order = locale.dateOrder;
  if (n.size() == 3) {
    // A leading year overrides the locale order, so "2004-01-05" is 5 January 2004 even in a DMY
    // locale; any order other than YMD or DMY reads month-day-year, e.g. "1/2/03" as 2 January
    // 2003.
    if (isYear(n[0]) || order == L"YMD") {
      year = fullYear(n[0]), month = n[1].value, day = n[2].value;
    } else if (order == L"DMY") {
      day = n[0].value, month = n[1].value, year = fullYear(n[2]);
    } else {
      month = n[0].value, day = n[1].value, year = fullYear(n[2]);
    }
  } else if (n.size() == 2) {
    // "5/2004" and "2004/5" both give 1 May 2004; with no year the current year is taken and day
    // and month follow the locale order.
    if (isYear(n[1])) {
      month = n[0].value, year = fullYear(n[1]), day = 1;
    } else if (isYear(n[0])) {
      year = fullYear(n[0]), month = n[1].value, day = 1;
    } else {
      year = currentYear();
      if (order == L"DMY") day = n[0].value, month = n[1].value;
      else month = n[0].value, day = n[1].value;
    }
  } else {
    return false;
  }
  // A month above 12 that could be the day: the automation conversion swaps them.
  if (month > 12 && day >= 1 && day <= 12) std::swap(month, day);
  return true;
}

}  // namespace

// Tokenises, parses, resolves date and time into a SystemTime and converts it; oleDate is written
// only on success.
HRESULT varDateFromStr(const std::wstring& text, Lcid lcid, std::uint32_t flags, double& oleDate) {
  const LocaleInfo* known = nullptr;
  // localeInfo throws ComError for a locale it does not know; its HRESULT is returned as is.
  try {
    known = &localeInfo(lcid);
  } catch (const ComError& e) {
    return e.hr();
  }
  const LocaleInfo& locale = *known;
  std::vector<Token> tokens;
  if (!tokenize(text, locale, tokens)) return DISP_E_TYPEMISMATCH;
  Parsed p;
  const HRESULT hr = parseTokens(tokens, locale, p);
  if (FAILED(hr)) return hr;
  // Text of separators and weekday words alone holds neither a date nor a time.
  if (!p.hasTime && p.dateNumbers.empty() && !p.monthName) return DISP_E_TYPEMISMATCH;

  SystemTime t;
  if (p.dateNumbers.empty() && !p.monthName) {
    // A time alone is placed on 30 December 1899, day zero of OLE dates, so the value is just the
    // fraction of the day.
    t.year = 1899, t.month = 12, t.day = 30;
  } else if (!resolveDate(p, locale, t.year, t.month, t.day)) {
    return DISP_E_TYPEMISMATCH;
  }
  if (p.designator) {
    if (p.hour < 1 || p.hour > 12) return DISP_E_TYPEMISMATCH;
    // Example: 12 AM gives 0, 12 PM gives 12, 3 PM gives 15; an hour of 0 or 13 with a designator
    // fails.
    p.hour = p.hour % 12 + (p.designator == 2 ? 12 : 0);
  }
  t.hour = p.hour, t.minute = p.minute, t.second = p.second, t.milliseconds = p.milliseconds;
  if (t.year > 9999) return DISP_E_OVERFLOW;
  double value;
  if (!systemTimeToVariantTime(t, value)) {
    // A failed conversion counts as out of range when the year is below 100, as a type mismatch
    // otherwise.
    return t.year < 100 ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH;
  }
  if (flags & VAR_TIMEVALUEONLY) {
    // Only the fraction of the day stays; fabs is needed because a date before day zero carries
    // its time as a negative fraction. When both flags are set, the time wins.
    value = std::fabs(value - std::trunc(value));
  } else if (flags & VAR_DATEVALUEONLY) {
    value = std::trunc(value);
  }
  oleDate = value;
  return S_OK;
}

}  // namespace orvane
