/*
 * Reads a compiled zone file (TZif) into ascending UTC transition instants, each paired with the
 * offset in force from it, plus the offset before the first. offsetAt answers by binary search
 * over that list. Past the last transition it defers to a PosixZoneRule parsed from the file's
 * footer, which works out each year's daylight start and end in UTC from calendar arithmetic on
 * days since 1970-01-01. load checks the zone name, reads the file beneath the zone folder and
 * passes the bytes to fromBytes, and callers only receive the result as a const object.
 */
#include "platform/win32/zone_rules.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace orvane {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr char kZoneFolder[] = "/usr/share/zoneinfo/";
// A compiled zone file is a few kilobytes; anything far larger is no zone.
constexpr std::size_t kLargestZoneFile = 1 << 20;

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // Years are counted from March so the leap day comes last, which puts January and February in
  // the previous year. For 1970-01-01 this gives year 1969, era 4, yearOfEra 369, dayOfYear 306
  // and dayOfEra 135080, and 4*146097 + 135080 - 719468 = 0.
  year -= month <= 2;
  // Floor division for negative years, so yearOfEra stays within 0-399.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  // Month index counted from March (March 0, February 11); (153*m+2)/5 is the day of the year on
  // which that month begins.
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// The inverse of daysFromCivil, for the year only. It shifts to the March-based era, finds the
// year within the 400-year era, then adds one when the month is January or February.
std::int64_t yearOfDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned mp = (5 * dayOfYear + 2) / 153;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  return static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2);
}

bool isLeap(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

unsigned daysInMonth(std::int64_t year, unsigned month) {
  constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1-12, because kDays is indexed from January.
  return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

// The local midnight (days from 1970-01-01) a rule's date falls on in a year.
std::int64_t dayOfRule(const PosixZoneRule::Date& date, std::int64_t year) {
  const std::int64_t january1 = daysFromCivil(year, 1, 1);
  switch (date.form) {
    case PosixZoneRule::Date::Form::JulianNoLeap:  // February 29 is never counted
      // In a leap year the days from 60 (March 1) on skip one. J60 is January 1 plus 59 plus 1,
      // which is March 1.
      return january1 + date.day - 1 + (isLeap(year) && date.day >= 60 ? 1 : 0);
    case PosixZoneRule::Date::Form::Julian:
      // n counts from 0 and includes February 29.
      return january1 + date.day;
    case PosixZoneRule::Date::Form::MonthWeekDay: {
      const auto month = static_cast<unsigned>(date.month);
      const std::int64_t first = daysFromCivil(year, month, 1);
      // Weekday with Sunday as 0: day 0 gives (0+11)%7 = 4, Thursday. Since first % 7 is at least
      // -6, adding 11 keeps the value non-negative.
      const int firstWeekday = static_cast<int>(((first % 7) + 11) % 7);  // 1970-01-01 was a Thursday
      // Finds the month's first such weekday, then moves week-1 weeks later; week 5 is pulled back
      // when it overruns. For M3.5.0 in 2024, with March 1 a Friday (5), this gives 1+2+28 = 31,
      // so March 31.
      std::int64_t day = 1 + (date.day - firstWeekday + 7) % 7 + (date.week - 1) * 7;
      while (day > daysInMonth(year, month)) day -= 7;
      return first + day - 1;
    }
  }
  return january1;
}

// A reader of the POSIX TZ form, one part at a time.
class PosixScan {
 public:
  // Holds a view of the text, so the text must outlive the scanner; at_ is the next unread
  // position.
  explicit PosixScan(std::string_view text) : text_(text) {}
  bool atEnd() const { return at_ == text_.size(); }
  bool take(char c) {
    if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
    return false;
  }
  // '\0' stands for the end, so callers compare against a real character.
  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  // A zone abbreviation: three letters or more, or anything between '<' and '>'.
  bool name() {
    if (take('<')) {
      const std::size_t close = text_.find('>', at_);
      // An empty '<>', or one without a closing '>', is refused; what lies between the brackets is
      // not checked.
      if (close == std::string_view::npos || close == at_) return false;
      at_ = close + 1;
      return true;
    }
    // OR with 0x20 folds ASCII upper case to lower, so a run of letters of either case counts.
    const std::size_t start = at_;
    while (at_ < text_.size() && ((text_[at_] | 0x20) >= 'a' && (text_[at_] | 0x20) <= 'z')) ++at_;
    return at_ - start >= 3;
  }
  // Reads at most three digits and fails when there are none or the value exceeds most; a fourth
  // digit is left for the next read.
  bool number(int& out, int most) {
    const std::size_t start = at_;
    out = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9' && at_ - start < 3)
      out = out * 10 + (text_[at_++] - '0');
    return at_ > start && out <= most;
  }
  // [+-]hh[:mm[:ss]] in seconds.
  bool time(std::int64_t& out, int mostHours) {
    // A leading '-' negates the whole time. Minutes and seconds are optional, but seconds need
    // minutes first.
    const bool negative = take('-');
    if (!negative) take('+');
    int hours = 0, minutes = 0, seconds = 0;
    if (!number(hours, mostHours)) return false;
    if (take(':')) {
      if (!number(minutes, 59)) return false;
      if (take(':') && !number(seconds, 59)) return false;
    }
    out = (hours * 3600LL + minutes * 60LL + seconds) * (negative ? -1 : 1);
    return true;
  }
  bool date(PosixZoneRule::Date& out) {
    using Form = PosixZoneRule::Date::Form;
    if (take('M')) {
      out.form = Form::MonthWeekDay;
      // The month must be 1-12, the week 1-5 and the weekday 0-6, separated by dots.
      if (!number(out.month, 12) || out.month < 1 || !take('.') || !number(out.week, 5) || out.week < 1 ||
          !take('.') || !number(out.day, 6))
        return false;
    } else if (take('J')) {
      out.form = Form::JulianNoLeap;
      if (!number(out.day, 365) || out.day < 1) return false;
    } else {
      out.form = Form::Julian;
      // A bare number is the zero-based day, 0-365.
      if (!number(out.day, 365)) return false;
    }
    // 02:00 local when no '/time' follows.
    out.time = 7200;
    // Rule times may reach 167 hours or be negative, while offsets stop at 24.
    return !take('/') || time(out.time, 167);
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// The caller must ensure at+4 bytes exist; fromBytes checks the total size before any read.
std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}
std::int64_t bigEndian64(std::string_view bytes, std::size_t at) {
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  // The unsigned value is reinterpreted as signed, so a set top bit gives a time before 1970.
  return static_cast<std::int64_t>(value);
}

}  // namespace

std::optional<PosixZoneRule> PosixZoneRule::parse(std::string_view text) {
  PosixScan scan(text);
  PosixZoneRule rule;
  std::int64_t west = 0;
  if (!scan.name() || !scan.time(west, 24)) return std::nullopt;
  // The TZ form counts west of UTC, so "CET-1" gives west -3600 and standard 3600.
  rule.standard = -west;
  // A standard part alone leaves daylight empty, and offsetAt then returns standard.
  if (scan.atEnd()) return rule;
  if (!scan.name()) return std::nullopt;
  // Daylight defaults to one hour ahead of standard when no offset follows its name.
  rule.daylight = rule.standard + 3600;
  if (scan.peek() != ',' && !scan.atEnd()) {
    if (!scan.time(west, 24)) return std::nullopt;
    rule.daylight = -west;
  }
  // A daylight name without dates: the rule the standard gives for the United States.
  rule.start = {Date::Form::MonthWeekDay, 0, 2, 3, 7200};
  rule.end = {Date::Form::MonthWeekDay, 0, 1, 11, 7200};
  // A comma requires both dates. "CET-1CEST,M3.5.0,M10.5.0/3" starts on the last Sunday of March
  // at 02:00 and ends on the last Sunday of October at 03:00.
  if (scan.take(',') && !(scan.date(rule.start) && scan.take(',') && scan.date(rule.end))) return std::nullopt;
  // Any trailing text rejects the whole rule.
  if (!scan.atEnd()) return std::nullopt;
  return rule;
}

std::int64_t PosixZoneRule::offsetAt(std::int64_t utcSeconds) const noexcept {
  if (!daylight) return standard;
  // Rounds toward negative infinity, so an instant before 1970 falls on the right day.
  const auto floorDiv = [](std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
  // The year is judged in local standard time.
  const std::int64_t year = yearOfDays(floorDiv(utcSeconds + standard, kSecondsPerDay));
  // The start is stated in standard time, the end in daylight time.
  const auto startOf = [&](std::int64_t y) { return dayOfRule(start, y) * kSecondsPerDay + start.time - standard; };
  const auto endOf = [&](std::int64_t y) { return dayOfRule(end, y) * kSecondsPerDay + end.time - *daylight; };
  // The year about the instant, and its neighbours for an instant about New Year.
  for (std::int64_t y = year - 1; y <= year + 1; ++y) {
    // For CET in 2024 both come to 01:00 UTC: March 31 02:00 minus 3600, and October 27 03:00
    // minus 7200.
    const std::int64_t from = startOf(y), to = endOf(y);
    // Only years whose start precedes their end are tested here. The three years cover an instant
    // that local time places in a neighbouring year.
    if (from < to ? utcSeconds >= from && utcSeconds < to : false) return *daylight;
  }
  // Southern zones: daylight time across New Year (it ends in the year after it starts).
  const std::int64_t startThis = startOf(year), endThis = endOf(year);
  // Standard applies only between this year's end and its start; before the end or from the start
  // on, daylight applies.
  if (startThis > endThis) return utcSeconds >= endThis && utcSeconds < startThis ? standard : *daylight;
  // Reached when start equals end, or when the instant lies in no northern interval.
  return standard;
}

bool isZoneNameForm(std::wstring_view name) {
  if (name.empty() || name.size() > 255 || name.front() == '/' || name.back() == '/') return false;
  // "posix/..." and "right/..." copies: the first is the zone itself, the second counts leap seconds.
  if (name.starts_with(L"right/")) return false;
  bool partStart = true;
  for (const wchar_t c : name) {
    if (c == L'/') {
      if (partStart) return false;  // an empty part
      partStart = true;
      continue;
    }
    // No '.' is allowed, so no part can be '.' or '..' and the name cannot leave the zone folder.
    const bool allowed = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                         c == L'_' || c == L'-' || c == L'+';
    if (!allowed) return false;
    partStart = false;
  }
  return true;
}

std::shared_ptr<const ZoneRules> ZoneRules::load(const std::wstring& name) {
  if (!isZoneNameForm(name))
    throw std::invalid_argument("is not the name of a time zone (such as Europe/Berlin or America/New_York)");
  // Each wide character narrows unchanged, because only ASCII passed the check.
  const std::string path = kZoneFolder + std::string(name.begin(), name.end());  // ASCII only, checked above
  std::string bytes;
  // A folder of the database ("Europe") is no zone; only a regular file is read.
  std::error_code error;
  // If any check fails, bytes stays empty and fromBytes refuses it. A missing, oversized or
  // unreadable file therefore ends in the same exception.
  if (std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) <= kLargestZoneFile &&
      !error) {
    try {
      std::ifstream file(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
      // A read that fails partway is discarded rather than parsed truncated.
      if (file.bad()) bytes.clear();
    } catch (const std::ios_base::failure&) {
      bytes.clear();
    }
  }
  auto rules = fromBytes(bytes);
  if (!rules) throw std::invalid_argument("is no time zone this machine knows");
  return rules;
}

std::shared_ptr<const ZoneRules> ZoneRules::fromBytes(std::string_view bytes) {
  constexpr std::size_t kHeader = 44;
  // The header is 44 bytes: the magic, a version byte at 4, then six big-endian 32-bit counts from
  // offset 20.
  if (bytes.size() < kHeader || bytes.substr(0, 4) != "TZif") return nullptr;
  const auto counts = [&](std::size_t at, std::uint32_t (&out)[6]) {
    for (int i = 0; i < 6; ++i) out[i] = bigEndian32(bytes, at + 20 + 4 * i);
  };
  std::uint32_t c[6];  // isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt
  counts(0, c);
  const auto blockSize = [&](std::size_t timeSize) {
    // Block length: the times, one type index per time, 6-byte type records, abbreviation
    // characters, leap records (a time plus 4 bytes) and one byte per indicator. With timecnt 10,
    // typecnt 3, charcnt 12 and the rest 0, a 4-byte block is 40+10+18+12 = 80 bytes.
    return c[3] * timeSize + c[3] + c[4] * 6ULL + c[5] + c[2] * (timeSize + 4) + c[1] + c[0];
  };
  std::size_t at = kHeader;
  std::size_t timeSize = 4;
  if (bytes[4] >= '2') {
    // Version 2 and later repeat the data with 64-bit times, which reach past 2038.
    at += blockSize(4);
    // The second header restates the counts for the 64-bit block, and everything after this point
    // is read from that block.
    if (bytes.size() < at + kHeader || bytes.substr(at, 4) != "TZif") return nullptr;
    counts(at, c);
    at += kHeader;
    timeSize = 8;
  }
  // With at least one type and the whole block present, every read below stays inside bytes.
  if (c[4] == 0 || bytes.size() < at + blockSize(timeSize)) return nullptr;
  auto rules = std::make_shared<ZoneRules>();
  // Type records follow the times and their one-byte indices.
  const std::size_t types = at + c[3] * timeSize + c[3];
  const auto offsetOfType = [&](std::size_t type) -> std::optional<std::int64_t> {
    if (type >= c[4]) return std::nullopt;
    // A type record begins with its signed offset in seconds.
    return static_cast<std::int32_t>(bigEndian32(bytes, types + type * 6));
  };
  // Type 0 applies before the first transition; c[4] is known to be non-zero here.
  rules->offsetBefore_ = *offsetOfType(0);
  for (std::uint32_t i = 0; i < c[3]; ++i) {
    const std::int64_t when = timeSize == 8 ? bigEndian64(bytes, at + i * 8)
                                            : static_cast<std::int32_t>(bigEndian32(bytes, at + i * 4));
    // An index at or past typecnt rejects the file.
    const auto offset = offsetOfType(static_cast<unsigned char>(bytes[at + c[3] * timeSize + i]));
    // Times must rise strictly so that upper_bound in offsetAt finds the right entry.
    if (!offset || (!rules->transitions_.empty() && when <= rules->transitions_.back())) return nullptr;
    rules->transitions_.push_back(when);
    rules->offsetsAfter_.push_back(*offset);
  }
  if (timeSize == 8) {
    // An empty or unparseable rule leaves footer_ empty, and the last offset then holds.
    const std::size_t footer = at + blockSize(8);
    if (footer < bytes.size() && bytes[footer] == '\n') {
      const std::size_t close = bytes.find('\n', footer + 1);
      if (close != std::string_view::npos && close > footer + 1)
        rules->footer_ = PosixZoneRule::parse(bytes.substr(footer + 1, close - footer - 1));
    }
  }
  return rules;
}

std::int64_t ZoneRules::offsetAt(std::int64_t utcSeconds) const noexcept {
  // From the last transition on, the footer rule decides. Without one, the last offset holds, or
  // offsetBefore_ when there are no transitions.
  if (transitions_.empty() || utcSeconds >= transitions_.back()) {
    if (footer_) return footer_->offsetAt(utcSeconds);
    return transitions_.empty() ? offsetBefore_ : offsetsAfter_.back();
  }
  // Finds the first transition strictly after the instant; the one before it is in force. With
  // transitions {100, 200}, instant 150 yields index 0 and instant 50 yields offsetBefore_.
  const auto next = std::upper_bound(transitions_.begin(), transitions_.end(), utcSeconds);
  if (next == transitions_.begin()) return offsetBefore_;
  return offsetsAfter_[static_cast<std::size_t>(next - transitions_.begin()) - 1];
}

}  // namespace orvane
