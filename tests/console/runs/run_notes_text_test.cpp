// The words of what a run tells beside its outcome, as the progress window, the Status table and
// the results views give them.
#include "console/runs/run_notes_text.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(RunNotesText, LinesLeftOutSayHowManyAndWhereTheFirstLies) {
  const struct {
    LinesLeftOut left;
    const wchar_t* text;
  } cases[] = {
      {{0, {L"/logs/a.log", 3}}, L""},
      {{1, {L"/logs/a.log", 3}}, L"A damaged line of the source was left out, at line 3 of /logs/a.log"},
      {{60, {L"/logs/a b%1.log", 101}},
       L"60 damaged lines of the source were left out, the first at line 101 of /logs/a b%1.log"},
      {{2, {L"", 7}}, L"2 damaged lines of the source were left out, the first at row 7 of the stored log"},
      {{2, {L"/logs/a.log", 0}}, L"2 damaged lines of the source were left out, the first at a line of /logs/a.log"},
      {{2, {L"", 0}}, L"2 damaged lines of the source were left out"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(linesLeftOutText(c.left), c.text);
    EXPECT_EQ(withLinesLeftOut(L"Analysis Completed", c.left),
              c.left.count == 0 ? std::wstring(L"Analysis Completed") : L"Analysis Completed. " + std::wstring(c.text));
  }
}

// Lines read whole that became no event (messages of other kinds than the type reads, lines of
// other devices, Teardowns without their Built) are each said apart from the damaged lines, also
// when no line was damaged: the run never says it read them, nor that they were damaged.
TEST(RunNotesText, LinesOfOtherMessagesAreSaidBesideTheDamagedOnes) {
  const struct {
    LinesLeftOut left;
    const wchar_t* text;
  } cases[] = {
      {{0, {}, 11137}, L"11137 lines of other messages (denied connections, \u2026) are not read by this type"},
      {{0, {}, 1}, L"1 line of another message (a denied connection, \u2026) is not read by this type"},
      {{2, {L"/logs/a.log", 9}, 40},
       L"2 damaged lines of the source were left out, the first at line 9 of /logs/a.log. 40 lines of other messages "
       L"(denied connections, \u2026) are not read by this type"},
      {{7, {L"/logs/site.log", 101}, 0, 25, 3},
       L"7 damaged lines of the source were left out, the first at line 101 of /logs/site.log. 25 lines of other "
       L"devices or programs are not read. 3 Teardowns without their Built in the log are not read"},
      {{0, {}, 0, 1, 1},
       L"1 line of another device or program is not read. 1 Teardown without its Built in the log is not read"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(linesLeftOutText(c.left), c.text);
    EXPECT_EQ(withLinesLeftOut(L"Analysis Completed", c.left), L"Analysis Completed. " + std::wstring(c.text));
  }
}

TEST(RunNotesText, AStopSaysWhatTheResultsKeepAndWhatItCut) {
  const StoppedRunNote cut{967, L"fw2-aggregate.wsc", {L"fw3-periodic.wsc"}, true};
  EXPECT_EQ(keptByStopText(cut), L"Stopped; the results keep the 967 events classified before the stop");
  EXPECT_EQ(cutByStopLines(cut),
            (std::vector<std::wstring>{L"Analysis schemas cut by the stop: fw2-aggregate.wsc (stopped while it ran: "
                                       L"none of its findings are kept), fw3-periodic.wsc (not run)",
                                       L"The least typical events were not chosen: the results hold every event "
                                       L"classified"}));
  // A stop that kept no event left the results as they were (a run that keeps none never
  // replaces them), and says so.
  const StoppedRunNote early{0, L"", {L"a.wsc", L"b.wsc"}, false};
  EXPECT_EQ(keptByStopText(early),
            L"Stopped before any event was classified: nothing of this Analyze is kept, and the results are as they "
            L"were");
  EXPECT_TRUE(cutByStopLines(StoppedRunNote{5, L"", {}, false}).empty());
}

// The sentences of a row's details are joined by one full stop, also after a text that ends with
// its own ("No data found.").
TEST(RunNotesText, DetailsJoinSentencesWithOneFullStop) {
  const LinesLeftOut all{300, {L"/logs/a.log", 1}};
  EXPECT_EQ(noEventsText(), L"Process failed. No data found. The results are as they were.");
  EXPECT_EQ(withLinesLeftOut(noEventsText(), all),
            L"Process failed. No data found. The results are as they were. 300 damaged lines of the source were left "
            L"out, the first at line 1 of /logs/a.log");
  EXPECT_EQ(withLinesLeftOut(L"Process failed. No data found.", all),
            L"Process failed. No data found. 300 damaged lines of the source were left out, the first at line 1 of "
            L"/logs/a.log");
  EXPECT_EQ(joinedRunDetails(L"Stopped; the results keep the 5 events classified before the stop",
                             {L"Analysis schemas cut by the stop: a.wsc (not run)"}),
            L"Stopped; the results keep the 5 events classified before the stop. Analysis schemas cut by the stop: "
            L"a.wsc (not run)");
}

// What the stamps said of the stated clock, named by the zone and the change's time in that
// zone's own offsets, whatever zone says it: a warning names the setting that states the clock.
TEST(RunNotesText, WhatTheStampsSaidOfTheStatedClockIsNamedWithItsZoneAndTheChangesTime) {
  const auto reading = [](bool forward, std::int64_t change, std::int64_t before, std::int64_t after,
                          const wchar_t* zone) {
    return LogClockReading{.forward = forward, .change = change, .offsetBefore = before, .offsetAfter = after,
                           .zone = zone};
  };
  LogClockReading skipped = reading(true, 1774746000, 3600, 7200, L"Europe/Berlin");
  skipped.skippedStamps = 12;
  LogClockReading oneSkipped = reading(true, 1788667200, -14400, -10800, L"America/Santiago");
  oneSkipped.skippedStamps = 1;
  LogClockReading ranThrough = reading(false, 1775314800, 39600, 37800, L"Australia/Lord_Howe");
  ranThrough.ranThrough = true;
  ranThrough.placedByOrder = 6;
  LogClockReading placed = reading(false, 1793512800, -14400, -18000, L"America/New_York");
  placed.placedByOrder = 1;
  LogClockReading databaseOrder = reading(false, 1792890000, 7200, 3600, L"Europe/Berlin");
  databaseOrder.databaseOrder = true;
  databaseOrder.placedByOrder = 24;
  const struct {
    LogClockReading reading;
    std::vector<std::wstring> texts;
  } cases[] = {
      {skipped,
       {L"The stamps look like another clock than Europe/Berlin: the log holds 12 stamps inside the hour the zone "
        L"skips at 2:00 AM on 3/29/2026, which a device on its time never writes (read with the offset before the "
        L"change); if the device keeps UTC or another clock, set \"Device clock\" of the data source to it"}},
      {oneSkipped,
       {L"The stamps look like another clock than America/Santiago: the log holds 1 stamp inside the hour the zone "
        L"skips at 12:00 AM on 9/6/2026, which a device on its time never writes (read with the offset before the "
        L"change); if the device keeps UTC or another clock, set \"Device clock\" of the data source to it"}},
      {ranThrough,
       {L"The stamps look like another clock than Australia/Lord_Howe: the log runs through the 30 minutes the zone "
        L"repeats from 1:30 AM on 4/5/2026 and on without stepping back; if the device keeps UTC or another clock, "
        L"set \"Device clock\" of the data source to it",
        L"Placed by the log's order in the first pass of the 30 minutes Australia/Lord_Howe repeats from 1:30 AM on "
        L"4/5/2026: 6 rows, since the log did not step back through it and its order cannot tell the two passes "
        L"apart"}},
      {placed,
       {L"Placed by the log's order in the first pass of the hour America/New_York repeats from 1:00 AM on 11/1/2026: "
        L"1 row, since the log did not step back through it and its order cannot tell the two passes apart"}},
      {databaseOrder,
       {L"Placed by the log's order in the first pass of the hour Europe/Berlin repeats from 2:00 AM on 10/25/2026: "
        L"24 rows, since the log did not step back through it and its order cannot tell the two passes apart",
        L"The table keeps no order of writing (no row number or identity column): it was read in the order the "
        L"database returned, across the change of Europe/Berlin at 2:00 AM on 10/25/2026, and the two passes of a "
        L"repeated hour cannot be told apart"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clockReadingsTexts({c.reading}), c.texts);
    std::wstring details = L"Analysis Completed";
    for (const std::wstring& text : c.texts) details += L". " + text;
    EXPECT_EQ(withClockReadings(L"Analysis Completed", {c.reading}), details);
  }
  EXPECT_EQ(withClockReadings(L"Analysis Completed", {}), L"Analysis Completed");
}

}  // namespace
}  // namespace orvane
