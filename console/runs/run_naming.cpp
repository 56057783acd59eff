/*
 * Builds the texts that name an Analyze: its period, its filter, and the run's time, source,
 * period and filter joined into one name. It also checks the report's kept Analyze outcome to tell
 * whether results come from an earlier run.
 */
#include "console/runs/run_naming.h"

#include <exception>

#include "analysis/filter/filter_as_text_visitor.h"
#include "analysis/store/run_outcome_record.h"
#include "console/runs/run_outcomes.h"
#include "console/runs/run_strings.h"
#include "platform/oleaut/conversion.h"
#include "platform/win32/string_resources.h"

namespace orvane {

namespace {

std::wstring dateText(const DateTime& date) { return toText(date.toVariant()); }

}  // namespace

std::wstring periodText(const TimePeriod& period) {
  // A last-days period of zero days fails both checks and reads as all data.
  if (period.variety() == TimePeriod::kLastDays && period.nDays() != 0) {
    // As the run's filter reads it: one clock reading for both ends.
    const DateTime finish = period.finishDate();
    DateTime start = finish;
    // The start is the finish moved back whole days, e.g. 7 days before a finish on the 10th gives
    // the 3rd.
    start.add(-static_cast<double>(period.nDays()), kIntervalDays);
    return formatMessage(run_text::kPeriodLastDays, {std::to_wstring(period.nDays()), dateText(start), dateText(finish)});
  }
  if (period.variety() == TimePeriod::kFixedDates) {
    const DateTime& start = period.storedStartDate();
    const DateTime& finish = period.storedFinishDate();
    // Each missing end drops out of the text; a fixed period with neither end set reads as all
    // data.
    if (!start.isNull() && !finish.isNull())
      return formatMessage(run_text::kPeriodFromTo, {dateText(start), dateText(finish)});
    if (!start.isNull()) return formatMessage(run_text::kPeriodFrom, {dateText(start)});
    if (!finish.isNull()) return formatMessage(run_text::kPeriodUpTo, {dateText(finish)});
  }
  return run_text::kPeriodAllData;
}

std::wstring reportFilterText(const EventFilterClausePtr& filter) {
  try {
    return filter ? filterToText(filter) : std::wstring();
  } catch (const std::exception&) {
    return run_text::kFilterWithoutText;  // a value of no text form: the filter is there all the same
  }
}

std::wstring runNameText(const ResultsMadeBy& made) {
  std::wstring text = runTimeText(made.at);
  // The source wraps the time in its own sentence; period and filter are appended after it, each
  // only when the results recorded it.
  if (!made.source.empty()) text = formatMessage(run_text::kRunWhenAndSource, {text, made.source});
  if (!made.period.empty()) text += formatMessage(run_text::kRunPeriod, {made.period});
  if (!made.filter.empty()) text += formatMessage(run_text::kRunFilter, {made.filter});
  return text;
}

bool resultsOfEarlierAnalyze(const Classification& report, const ConcreteModel& model, const ResultsMadeBy& made) {
  try {
    const std::optional<RunOutcomeRecord> last = loadAnalyzeOutcome(report, model);
    // Results count as earlier only when a kept outcome names another run at or after their time;
    // with no kept outcome, or with the same run, they are current.
    return last && last->run != made.run && last->at >= made.at;
  } catch (const std::exception&) {
    return false;  // a record that cannot be read tells nothing of the results
  }
}

}  // namespace orvane
