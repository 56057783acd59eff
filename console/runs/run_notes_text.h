// The words for what a run tells of its results beside their outcome: what a Stop kept and cut
// of a classification, and the lines of its source it left out as damaged. The progress window,
// the Status table and the results views all say it in these words.
#pragma once

#include <string>
#include <vector>

#include "analysis/datasource/lines_left_out.h"
#include "analysis/datasource/log_clock.h"
#include "analysis/store/results_run_notes.h"

namespace orvane {

// "Stopped; the results keep the N events classified before the stop", or, when none was, that
// the results are as they were (a run that keeps no event never replaces them).
std::wstring keptByStopText(const StoppedRunNote& stop);
// The outcome of a classification that read no event: it failed, and the results are as they
// were.
std::wstring noEventsText();
// The lines of what the stop cut: the analysis schemas it cut while they ran or left unrun, and
// the least typical events not chosen; none when it cut nothing of them.
std::vector<std::wstring> cutByStopLines(const StoppedRunNote& stop);
// The lines after kept, in one text, as the Status table's details give them.
std::wstring joinedRunDetails(const std::wstring& kept, const std::vector<std::wstring>& lines);
// first and then second, as sentences of one text: ". " between them, or a blank alone when
// first already ends with a full stop.
std::wstring joinedSentences(const std::wstring& first, const std::wstring& second);
// The lines one under the other, as a pane's title shows them.
std::wstring joinedLines(const std::vector<std::wstring>& lines);

// "N damaged lines of the source were left out, the first at line L of F" (a row of a stored
// log instead, or without the place when it is not known), followed by the lines passed over
// that are not damaged (linesPassedOverTexts); "" when there were none of any kind.
std::wstring linesLeftOutText(const LinesLeftOut& left);
// The damaged lines alone.
std::wstring damagedLinesText(const LinesLeftOut& left);
// The lines passed over that are not damaged, one text per kind there were any of: messages
// of other kinds than the type reads ("N lines of other messages ... are not read by this
// type"), lines of other devices or programs, and Teardowns without their Built.
std::vector<std::wstring> linesPassedOverTexts(const LinesLeftOut& left);
// details followed by the lines left out, when there are any.
std::wstring withLinesLeftOut(const std::wstring& details, const LinesLeftOut& left);

// What the stamps said of the clock the log was read in, about each change of the stated zone's
// clocks inside it that there is something to tell of: stamps that look like another clock
// (naming the setting that states the clock), rows of a repeated hour placed by the log's order,
// a table read in the database's order; each naming the change's time in the zone it names.
std::vector<std::wstring> clockReadingsTexts(const std::vector<LogClockReading>& readings);
// details followed by those sentences.
std::wstring withClockReadings(const std::wstring& details, const std::vector<LogClockReading>& readings);

}  // namespace orvane
