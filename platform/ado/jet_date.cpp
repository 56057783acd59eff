/*
 * Reads the fixed date and time forms of Jet literals with a small cursor (Reader) and turns civil
 * fields into automation dates through SystemTime and systemTimeToVariantTime; formatIsoDate goes
 * the other way. parseJetDate reads an optional date, then an optional time through readTime, and
 * needs the whole text consumed. Parts that are not given default to 1899-12-30 and midnight,
 * which is automation date 0.
 */
#include "platform/ado/jet_date.h"

#include <cmath>
#include <cstdio>
#include <cwchar>

#include "platform/oleaut/ole_date.h"

namespace orvane::ado {
namespace {

int daysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: 2000 and 2004 give 29 days in February, 1900 gives 28. m must already lie
  // within 1..12.
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return days[m - 1];
}

struct Reader {
  std::wstring_view s;
  std::size_t i = 0;
  void blanks() {
    while (i < s.size() && (s[i] == L' ' || s[i] == L'\t')) ++i;
  }
  // Reads at most maxDigits digits and fails only when there is none; with 4, "20041" yields 2004
  // and leaves the "1" for the caller.
  bool number(int& out, int maxDigits) {
    const std::size_t start = i;
    long v = 0;
    while (i < s.size() && s[i] >= L'0' && s[i] <= L'9' && static_cast<int>(i - start) < maxDigits)
      v = v * 10 + (s[i++] - L'0');
    out = static_cast<int>(v);
    return i > start;
  }
  bool eat(wchar_t c) {
    if (i < s.size() && s[i] == c) return ++i, true;
    return false;
  }
  bool done() const { return i == s.size(); }
};

// Hours and minutes are required, seconds and their fraction are not; "1:05:30.25 PM" gives h 13,
// mi 5, sec 30.25.
bool readTime(Reader& r, int& h, int& mi, double& sec) {
  int s = 0;
  if (!r.number(h, 2) || !r.eat(L':') || !r.number(mi, 2)) return false;
  sec = 0;
  if (r.eat(L':')) {
    if (!r.number(s, 2)) return false;
    sec = s;
    if (r.eat(L'.')) {
      double scale = 0.1;
      // The fraction may have any number of digits, each worth a tenth of the one before it.
      while (!r.done() && r.s[r.i] >= L'0' && r.s[r.i] <= L'9') {
        sec += (r.s[r.i++] - L'0') * scale;
        scale /= 10;
      }
    }
  }
  r.blanks();
  if (r.i < r.s.size() && (r.s[r.i] == L'A' || r.s[r.i] == L'a' || r.s[r.i] == L'P' ||
                                   r.s[r.i] == L'p')) {
    const bool pm = r.s[r.i] == L'P' || r.s[r.i] == L'p';
    ++r.i;
    if (!r.eat(L'M') && !r.eat(L'm')) return false;
    // With AM or PM the hour must be 1..12; 12 AM becomes 0 and 12 PM stays 12.
    if (h < 1 || h > 12) return false;
    h = h % 12 + (pm ? 12 : 0);
  }
  // Without AM/PM, 0..23 is accepted, so "24:00" fails.
  return h <= 23 && mi <= 59 && sec < 60;
}

}  // namespace

double civilToOleDate(int year, int month, int day, int hour, int minute, double second) {
  SystemTime t;
  t.year = year, t.month = month, t.day = day, t.hour = hour, t.minute = minute;
  t.second = static_cast<int>(second);
  // 59.9996 seconds gives 59 whole seconds and 1000 rounded milliseconds; the clamp below keeps
  // that at 999 instead of carrying into the next second.
  t.milliseconds = static_cast<int>(std::lround((second - t.second) * 1000.0));
  if (t.milliseconds >= 1000) t.milliseconds = 999;
  double date = 0;
  systemTimeToVariantTime(t, date);
  return date;
}

bool parseJetDate(std::wstring_view text, double& oleDate) {
  Reader r{text};
  r.blanks();
  // The defaults are automation day 0, so a time alone yields only the fraction of a day.
  int y = 1899, m = 12, d = 30, h = 0, mi = 0;
  double sec = 0;
  const std::size_t start = r.i;
  int a = 0;
  bool haveDate = false;
  if (r.number(a, 4)) {
    // Exactly four leading digits mean year first. A '-' separator is allowed only then, so
    // "1-5-2004" is refused.
    const bool yearFirst = r.i - start == 4;
    if (r.eat(L'/') || (yearFirst && r.eat(L'-'))) {
      // The second separator must match the first: "2004-01/15" fails.
      const wchar_t sep = r.s[r.i - 1];
      int b = 0, c = 0;
      if (!r.number(b, 4) || !r.eat(sep) || !r.number(c, 4)) return false;
      if (yearFirst) {
        y = a, m = b, d = c;
      } else {
        m = a, d = b, y = c;
        // Two-digit years 0..29 fall in the 2000s and 30..99 in the 1900s, so "1/5/04" is
        // 2004-01-05.
        if (y < 100) y += y < 30 ? 2000 : 1900;
      }
      haveDate = true;
    } else if (r.eat(L':')) {
      // "12:30" read its hour as a; the cursor goes back so readTime reads the hour again.
      r.i = start;  // a time alone
    } else {
      // Digits followed by anything else, such as "2004.1.1", are no date.
      return false;
    }
  }
  if (haveDate) {
    // A four-digit year below 100 ("0099-01-01") is refused here, as are days beyond the month's
    // end.
    if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return false;
    // A 'T' is taken directly after any of the date forms, not only the ISO one.
    if (!r.eat(L'T')) r.blanks();
  }
  if (!r.done()) {
    if (!readTime(r, h, mi, sec)) return false;
    r.blanks();
  }
  // Trailing text is refused, and so is empty or blank text, where neither a date nor a time was
  // read.
  if (!r.done() || (!haveDate && r.i == start)) return false;
  oleDate = civilToOleDate(y, m, d, h, mi, sec);
  return true;
}

std::wstring formatIsoDate(double oleDate) {
  SystemTime t;
  if (!variantTimeToSystemTime(oleDate, t)) return L"(invalid date)";
  wchar_t buf[64];
  // Only whole seconds are shown, and the time is left out when hours, minutes and seconds are
  // zero, even if milliseconds remain.
  if (t.hour == 0 && t.minute == 0 && t.second == 0)
    std::swprintf(buf, 64, L"%04d-%02d-%02d", t.year, t.month, t.day);
  else
    std::swprintf(buf, 64, L"%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return buf;
}

}  // namespace orvane::ado
