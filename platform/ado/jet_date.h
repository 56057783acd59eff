// Dates as Jet SQL literals and text files write them, turned into automation dates (days
// since 1899-12-30, the fraction the time of day). Locale-independent on purpose: SQL literals
// and the text files the system reads use these fixed forms whatever the user's locale.
//
// Stateless.
#pragma once

#include <string>
#include <string_view>

namespace orvane::ado {

// Accepts "m/d/yyyy", "yyyy-mm-dd" or "yyyy/mm/dd", each optionally followed by a time
// "h:mm[:ss[.fff]]" with an optional AM/PM (or "T" between ISO date and time), or a time
// alone (date 0). Returns false for anything else, for impossible dates (2/30/2004) and for
// years outside 100..9999.
bool parseJetDate(std::wstring_view text, double& oleDate);

// The automation date of a civil date and time; the fields must be valid.
double civilToOleDate(int year, int month, int day, int hour, int minute, double second);

// "yyyy-mm-dd hh:mm:ss" (the time part left out when it is midnight), for diagnostics and
// for text written by the system.
std::wstring formatIsoDate(double oleDate);

}  // namespace orvane::ado
