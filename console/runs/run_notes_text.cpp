#include "console/runs/run_notes_text.h"

#include "console/runs/run_strings.h"
#include "platform/win32/string_resources.h"

namespace orvane {

std::wstring keptByStopText(const StoppedRunNote& stop) {
  return stop.eventsKept > 0 ? formatMessage(run_text::kStoppedResultsKept, {std::to_wstring(stop.eventsKept)})
                             : std::wstring(run_text::kStoppedResultsUnchanged);
}

std::wstring noEventsText() { return joinedSentences(run_text::kNoDataFound, run_text::kResultsAsTheyWere); }

std::vector<std::wstring> cutByStopLines(const StoppedRunNote& stop) {
  std::vector<std::wstring> lines;
  std::wstring schemas;
  const auto add = [&schemas](const wchar_t* text, const std::wstring& file) {
    if (!schemas.empty()) schemas += run_text::kListSeparator;
    schemas += formatMessage(text, {file});
  };
  if (!stop.schemaCut.empty()) add(run_text::kSchemaCut, stop.schemaCut);
  for (const std::wstring& file : stop.schemasNotRun) add(run_text::kSchemaNotRun, file);
  if (!schemas.empty()) lines.push_back(formatMessage(run_text::kSchemasCutByStop, {schemas}));
  if (stop.leastTypicalNotChosen) lines.emplace_back(run_text::kLeastTypicalNotChosen);
  return lines;
}

std::wstring joinedRunDetails(const std::wstring& kept, const std::vector<std::wstring>& lines) {
  std::wstring details = kept;
  for (const std::wstring& line : lines) details = joinedSentences(details, line);
  return details;
}

std::wstring joinedSentences(const std::wstring& first, const std::wstring& second) {
  if (first.empty()) return second;
  return first + (first.back() == L'.' ? L" " : run_text::kDetailsSeparator) + second;
}

std::wstring joinedLines(const std::vector<std::wstring>& lines) {
  std::wstring text;
  for (const std::wstring& line : lines) text += (text.empty() ? L"" : L"\n") + line;
  return text;
}

std::wstring linesLeftOutText(const LinesLeftOut& left) {
  const std::wstring damaged = damagedLinesText(left);
  const std::wstring others = otherMessagesText(left);
  if (damaged.empty() || others.empty()) return damaged + others;
  return damaged + run_text::kDetailsSeparator + others;
}

std::wstring otherMessagesText(const LinesLeftOut& left) {
  if (left.otherMessages == 0) return {};
  return left.otherMessages == 1
             ? std::wstring(run_text::kOtherMessageNotRead)
             : formatMessage(run_text::kOtherMessagesNotRead, {std::to_wstring(left.otherMessages)});
}

std::wstring damagedLinesText(const LinesLeftOut& left) {
  if (left.count == 0) return {};
  const InputPlace& first = left.first;
  std::wstring place;
  if (!first.file.empty() && first.line > 0)
    place = formatMessage(run_text::kLineOfFile, {std::to_wstring(first.line), first.file});
  else if (!first.file.empty())
    place = formatMessage(run_text::kSomeLineOfFile, {first.file});
  else if (first.line > 0)
    place = formatMessage(run_text::kRowOfStoredLog, {std::to_wstring(first.line)});
  const std::wstring count = std::to_wstring(left.count);
  if (place.empty()) return formatMessage(run_text::kLinesLeftOutNowhere, {count});
  return formatMessage(left.count == 1 ? run_text::kLineLeftOut : run_text::kLinesLeftOut, {count, place});
}

std::wstring withLinesLeftOut(const std::wstring& details, const LinesLeftOut& left) {
  return left.any() ? joinedSentences(details, linesLeftOutText(left)) : details;
}

}  // namespace orvane
