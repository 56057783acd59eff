/*
 * Words what a run notes as sentences and lines: what a Stop kept or cut, the source lines left
 * out as damaged or passed over, and the clock changes met in the log. The pieces are joined by
 * joinedSentences, where an empty leading text gives way to the next one. The with* helpers append
 * these sentences to a run's existing details text.
 */
#include "console/runs/run_notes_text.h"

#include <cstdlib>
#include <cwchar>

#include "console/runs/run_strings.h"
#include "platform/win32/string_resources.h"

namespace orvane {

std::wstring keptByStopText(const StoppedRunNote& stop) {
  // Zero events kept means the results were left as they were before the run.
  return stop.eventsKept > 0 ? formatMessage(run_text::kStoppedResultsKept, {std::to_wstring(stop.eventsKept)})
                             : std::wstring(run_text::kStoppedResultsUnchanged);
}

std::wstring noEventsText() { return joinedSentences(run_text::kNoDataFound, run_text::kResultsAsTheyWere); }

std::vector<std::wstring> cutByStopLines(const StoppedRunNote& stop) {
  std::vector<std::wstring> lines;
  std::wstring schemas;
  // Every schema note goes into one list, so a cut schema and the schemas never run make one line,
  // with the cut one first; e.g. one cut file and two unrun give one line of three items.
  const auto add = [&schemas](const wchar_t* text, const std::wstring& file) {
    if (!schemas.empty()) schemas += run_text::kListSeparator;
    schemas += formatMessage(text, {file});
  };
  if (!stop.schemaCut.empty()) add(run_text::kSchemaCut, stop.schemaCut);
  for (const std::wstring& file : stop.schemasNotRun) add(run_text::kSchemaNotRun, file);
  if (!schemas.empty()) lines.push_back(formatMessage(run_text::kSchemasCutByStop, {schemas}));
  // The least-typical note is a line of its own after the schema line.
  if (stop.leastTypicalNotChosen) lines.emplace_back(run_text::kLeastTypicalNotChosen);
  return lines;
}

std::wstring joinedRunDetails(const std::wstring& kept, const std::vector<std::wstring>& lines) {
  std::wstring details = kept;
  // Each line joins as a sentence of its own; with an empty kept text, the first line starts the
  // details.
  for (const std::wstring& line : lines) details = joinedSentences(details, line);
  return details;
}

std::wstring joinedSentences(const std::wstring& first, const std::wstring& second) {
  if (first.empty()) return second;
  // A text that already ends in '.' gets just a space before the next one; any other gets the
  // details separator.
  return first + (first.back() == L'.' ? L" " : run_text::kDetailsSeparator) + second;
}

std::wstring joinedLines(const std::vector<std::wstring>& lines) {
  std::wstring text;
  // Lines are separated by '\n', with none after the last.
  for (const std::wstring& line : lines) text += (text.empty() ? L"" : L"\n") + line;
  return text;
}

std::wstring linesLeftOutText(const LinesLeftOut& left) {
  std::wstring text = damagedLinesText(left);
  // The passed-over texts follow the damaged-lines text; the separator is left out while the text
  // is still empty.
  for (const std::wstring& passed : linesPassedOverTexts(left))
    text += (text.empty() ? L"" : run_text::kDetailsSeparator) + passed;
  return text;
}

namespace {

// "1 line of ..." or "N lines of ...", "" for none.
std::wstring countedText(std::uint64_t lines, const wchar_t* one, const wchar_t* many) {
  // 0 gives an empty text, 1 the singular text as it stands, and 2 the plural text with "2" in it.
  if (lines == 0) return {};
  return lines == 1 ? std::wstring(one) : formatMessage(many, {std::to_wstring(lines)});
}

}  // namespace

std::vector<std::wstring> linesPassedOverTexts(const LinesLeftOut& left) {
  std::vector<std::wstring> texts;
  // The order is fixed: other messages, other devices, then closings without an opening; zero
  // counts give no text.
  for (std::wstring text :
       {countedText(left.otherMessages, run_text::kOtherMessageNotRead, run_text::kOtherMessagesNotRead),
        countedText(left.otherDevices, run_text::kOtherDeviceNotRead, run_text::kOtherDevicesNotRead),
        countedText(left.closingsWithoutOpening, run_text::kClosingWithoutOpeningNotRead,
                    run_text::kClosingsWithoutOpeningNotRead)})
    if (!text.empty()) texts.push_back(std::move(text));
  return texts;
}

std::wstring damagedLinesText(const LinesLeftOut& left) {
  if (left.count == 0) return {};
  const InputPlace& first = left.first;
  std::wstring place;
  // The first damaged line is placed by file and line, by file alone, or, with no file, as a row
  // of the stored log; with none of these known, the text gives only the count.
  if (!first.file.empty() && first.line > 0)
    place = formatMessage(run_text::kLineOfFile, {std::to_wstring(first.line), first.file});
  else if (!first.file.empty())
    place = formatMessage(run_text::kSomeLineOfFile, {first.file});
  else if (first.line > 0)
    place = formatMessage(run_text::kRowOfStoredLog, {std::to_wstring(first.line)});
  const std::wstring count = std::to_wstring(left.count);
  if (place.empty()) return formatMessage(run_text::kLinesLeftOutNowhere, {count});
  // The count picks the singular or plural wording; the place fills the same sentence.
  return formatMessage(left.count == 1 ? run_text::kLineLeftOut : run_text::kLinesLeftOut, {count, place});
}

std::wstring withLinesLeftOut(const std::wstring& details, const LinesLeftOut& left) {
  // The details stay unchanged when nothing was left out.
  return left.any() ? joinedSentences(details, linesLeftOutText(left)) : details;
}

namespace {

// "3:00 AM on 10/25/2026": the local time at which a change takes effect, as the clocks showing
// offset show it, in the zone's own offsets, whatever zone shows it later.
std::wstring changeTimeText(const LogClockReading& reading, std::int64_t offset) {
  constexpr std::int64_t kSecondsPerDay = 86400;
  const std::int64_t civil = reading.change + offset;
  // Division truncates toward zero, so a negative remainder is lifted into 0..86399 and the day
  // moved back: civil -1 gives day -1 at second 86399, 11:59 PM on 12/31/1969.
  std::int64_t days = civil / kSecondsPerDay, second = civil % kSecondsPerDay;
  if (second < 0) {
    second += kSecondsPerDay;
    --days;
  }
  // The civil date of a day count from 1970-01-01 (proleptic Gregorian).
  const std::int64_t z = days + 719468, era = (z >= 0 ? z : z - 146096) / 146097, dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shifted = (5 * dayOfYear + 2) / 153, day = dayOfYear - (153 * shifted + 2) / 5 + 1;
  const std::int64_t month = shifted < 10 ? shifted + 3 : shifted - 9, year = yearOfEra + era * 400 + (month <= 2);
  // Second 10800 gives hour 3 and minute 0, shown as 3:00 AM; hour 0 reads 12 AM and hour 13 reads
  // 1 PM.
  const std::int64_t hour = second / 3600, minute = second / 60 % 60;
  wchar_t time[32];
  std::swprintf(time, sizeof time / sizeof *time, L"%lld:%02lld %ls", static_cast<long long>(hour % 12 == 0 ? 12 : hour % 12),
                static_cast<long long>(minute), hour < 12 ? L"AM" : L"PM");
  // The date is month/day/year, without leading zeros.
  const std::wstring date = std::to_wstring(month) + L"/" + std::to_wstring(day) + L"/" + std::to_wstring(year);
  return formatMessage(run_text::kChangeTime, {time, date});
}

}  // namespace

std::vector<std::wstring> clockReadingsTexts(const std::vector<LogClockReading>& readings) {
  std::vector<std::wstring> texts;
  // This counter has no zero case because each call below is guarded by a nonzero count.
  const auto counted = [](std::uint64_t count, const wchar_t* one, const wchar_t* many) {
    return count == 1 ? std::wstring(one) : formatMessage(many, {std::to_wstring(count)});
  };
  for (const LogClockReading& reading : readings) {
    // Offsets are in seconds, so the size of the change is their absolute difference in whole
    // minutes; 3600 seconds gives 60, which picks the hour wordings.
    const std::int64_t minutes = std::llabs(reading.offsetAfter - reading.offsetBefore) / 60;
    const std::wstring minutesText = formatMessage(run_text::kMinutes, {std::to_wstring(minutes)});
    const bool hour = minutes == 60;
    // A skipped hour starts where the clocks before the change show it, a repeated one where the
    // clocks after it do.
    const std::wstring at = changeTimeText(reading, reading.forward ? reading.offsetBefore : reading.offsetAfter);
    const auto say = [&](const wchar_t* sentence, const std::wstring& count) {
      // Every sentence gets the same six fillers: the zone, the change time, the size twice (the
      // two hour wordings, or minutes both times), the count, and the device clock caption.
      texts.push_back(formatMessage(sentence, {reading.zone, at, hour ? std::wstring(run_text::kAnHour) : minutesText,
                                               hour ? std::wstring(run_text::kHour) : minutesText, count,
                                               kDeviceClockCaption}));
    };
    // One reading gives up to four sentences, one for each note it carries, always in this order.
    if (reading.skippedStamps != 0)
      say(run_text::kStampsInSkippedHour, counted(reading.skippedStamps, run_text::kOneStamp, run_text::kStamps));
    if (reading.ranThrough) say(run_text::kStampsRunThroughRepeated, {});
    if (reading.placedByOrder != 0)
      say(run_text::kRowsPlacedByOrder, counted(reading.placedByOrder, run_text::kOneRow, run_text::kRows));
    if (reading.databaseOrder) say(run_text::kReadInDatabaseOrder, {});
  }
  return texts;
}

std::wstring withClockReadings(const std::wstring& details, const std::vector<LogClockReading>& readings) {
  std::wstring text = details;
  for (const std::wstring& sentence : clockReadingsTexts(readings)) text = joinedSentences(text, sentence);
  return text;
}

}  // namespace orvane
