#include "console/pages/results/last_analyze_lines.h"

#include "console/pages/results/results_strings.h"
#include "console/runs/run_outcomes.h"
#include "platform/win32/string_resources.h"

namespace orvane {

namespace {

namespace text = results_text;

// The outcome of the run that made the results shown; "" for a stopped one, which the title's
// next lines tell whole. What else the title says of them (the lines left out) is not repeated;
// a failure after they were made (the mail step's) and what the mail step said are.
std::wstring outcomeOfResults(const RunOutcomeRecord& record) {
  if (record.status == RunStatus::Stopped) return {};
  std::wstring outcome = statusText(record.status, record.mail);
  const std::wstring mail = shownMailText(record);
  const std::wstring more = record.status == RunStatus::Failed ? detailsWithMail(record.details, mail) : mail;
  return more.empty() ? outcome : outcome + L": " + more;
}

}  // namespace

std::vector<std::wstring> lastAnalyzeLines(const std::optional<RunOutcomeRecord>& last,
                                           const std::optional<ResultsMadeBy>& made, bool resultsShown) {
  std::vector<std::wstring> lines;
  const std::optional<ResultsMadeBy> shown = resultsShown ? made : std::nullopt;
  if (!last || !speaksBeside(*last, shown ? shown->run : std::wstring())) {
    if (shown)
      lines.push_back(formatMessage(text::kResultsOfAnalyzeNotRecordedTitle, {runWhenAndSource(shown->at, shown->source)}));
    return lines;
  }
  if (shown && shown->run == last->run) {
    const std::wstring when = runWhenAndSource(shown->at, shown->source);
    const std::wstring outcome = outcomeOfResults(*last);
    lines.push_back(outcome.empty() ? formatMessage(text::kResultsOfAnalyzeTitle, {when})
                                    : formatMessage(text::kResultsOfAnalyzeOutcomeTitle, {when, outcome}));
    return lines;
  }
  lines.push_back(formatMessage(text::kLastAnalyzeTitle, {runWhenAndSource(last->at, last->source), outcomeText(*last)}));
  if (!resultsShown) return lines;
  lines.push_back(shown ? formatMessage(text::kEarlierResultsTitle, {runWhenAndSource(shown->at, shown->source)})
                        : std::wstring(text::kEarlierResultsUnknownTitle));
  return lines;
}

}  // namespace orvane
