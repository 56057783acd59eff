// The words that name one Analyze wherever its results leave the console (the mail's body, the
// Export's box): when it ran with the zone of that time,
// what it read, the report's period and its filter as the run applied them, so that the mails
// and files of a report run every day over another log tell apart which day and which log each
// holds, read in whatever zone.
#pragma once

#include <optional>
#include <string>

#include "analysis/base/time_period.h"
#include "analysis/filter/event_filter_clause.h"
#include "analysis/store/results_run_notes.h"

namespace orvane {

class Classification;
class ConcreteModel;

// The period as a run applies it now: "all data", "from <start> to <finish>", "from <start>",
// "up to <finish>", "the last <n> days, from <start> to <finish>" (the dates in the machine's
// local time, as the period is set).
std::wstring periodText(const TimePeriod& period);
// The report's own filter in words; "" when there is none.
std::wstring reportFilterText(const EventFilterClausePtr& filter);

// "<time> (UTC+01:00), which read <source>; period: <period>; filter: <filter>" (runTimeText),
// each part only when the results tell it.
std::wstring runNameText(const ResultsMadeBy& made);

// Whether results made by `made` are of an earlier Analyze than the cluster's last one in the
// report (its kept outcome names another run): a Stop or a failure left them as they were.
bool resultsOfEarlierAnalyze(const Classification& report, const ConcreteModel& model, const ResultsMadeBy& made);

}  // namespace orvane
