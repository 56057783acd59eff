/*
 * Builds and saves each cluster's outcome record for its page, and turns stored records into the
 * status words, local times and zone labels the console shows. recordTrainingOutcome and
 * recordAnalyzeOutcome both save through keep, which reports a failed save as a progress line so
 * the run itself is not failed by it. Before saving, each reads whose baseline or results are in
 * place and skips the save when this run had put its own work in place and another run has
 * replaced it since. outcomeRecordOf fills the record from the result row. It keeps a sent mail's
 * acceptance time both as an instant and as this console's text, so shownMailText can later swap
 * that text for the reading console's clock.
 */
#include "console/runs/run_outcomes.h"

#include <cwchar>
#include <exception>

#include "analysis/base/date_time.h"
#include "analysis/datasource/data_source_text.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/results_run_notes.h"
#include "analysis/store/model_tree.h"
#include "console/runs/run_notes_text.h"
#include "console/runs/run_strings.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/string_resources.h"
#include "platform/win32/system_time.h"

namespace orvane {

namespace {

// Success is checked first, so a row flagged both successful and stopped counts as Successful; a
// row with neither flag counts as Failed.
RunStatus statusOf(const TrainResult& row) {
  return row.successful ? RunStatus::Successful : row.stopped ? RunStatus::Stopped : RunStatus::Failed;
}

// Calls save and catches any std::exception it throws, turning it into a progress line that names
// the cluster and the error. An exception of another type still leaves this function.
template <class Save>
void keep(const std::wstring& cluster, RunNotificator& notificator, Save save) {
  try {
    save();
  } catch (const std::exception& error) {
    notificator.notify(formatMessage(run_text::kOutcomeNotKept, {cluster, fromUtf8(error.what())}),
                       LineKind::Progress);
  }
}

// Either way a source cannot be loaded, a false result or a thrown exception, gives "", which
// callers treat as a source not told.
std::wstring sourceText(ModelFamily& family, bool training, const Classification* report) {
  try {
    DataSourceDescription description;
    // Only the pair's first member is tested: when it is false, the description was not loaded and
    // no text is made.
    if (!family.configuration().loadDataSourceFor(description, training, report).first) return {};
    return dataSourceText(description);
  } catch (const std::exception&) {
    return {};  // the run says why the source cannot be read; the record goes without its name
  }
}

// The row as its record keeps it, reached now.
RunOutcomeRecord outcomeRecordOf(const TrainResult& row, const RunIdentity& run) {
  RunOutcomeRecord record;
  record.run = run.id;
  record.at = run.startedAt;
  record.status = statusOf(row);
  record.details = row.details;
  record.source = run.source;
  record.mail = mailStepOf(row.mail);
  record.mailText = mailOutcomeText(row.mail);
  if (row.mail.kind == MailOutcome::Kind::Sent) {
    // The sentence holds the time in this console's clock: kept with its instant, so that a
    // console in another zone shows it in its own.
    record.mailAcceptedAt = static_cast<std::int64_t>(std::chrono::system_clock::to_time_t(row.mail.acceptedAt));
    record.mailAcceptedText = localTimeText(row.mail.acceptedAt);
  }
  return record;
}

}  // namespace

void recordTrainingOutcome(const ConcreteModel& model, const TrainResult& row, const RunIdentity& run,
                           RunNotificator& notificator) {
  keep(shownClusterName(model), notificator, [&] {
    // Only a successful training publishes its baseline; any other leaves the one in place.
    const std::wstring inPlace = model.serializer().loadTrainingStamp().run;
    // A successful training has put its own baseline in place, so a stamp naming another run means
    // a later run replaced it, and that run's record speaks beside it. A failed or stopped
    // training always keeps a record, naming as work the baseline it left in place.
    if (row.successful && inPlace != run.id) return;
    RunOutcomeRecord record = outcomeRecordOf(row, run);
    record.work = inPlace;
    saveTrainingOutcome(model, record);
  });
}

void recordAnalyzeOutcome(const Classification& report, const ConcreteModel& model, const TrainResult& row,
                          const RunIdentity& run, RunNotificator& notificator, bool published) {
  keep(shownClusterName(model), notificator, [&] {
    // The run id found in the cluster's results database is compared only when this Analyze
    // published results; otherwise the record is kept with whatever run's results are there as its
    // work.
    const std::wstring inPlace = resultsRunAt(clusterDatabasePath(report.folderPath(), model));
    if (published && inPlace != run.id) return;
    RunOutcomeRecord record = outcomeRecordOf(row, run);
    record.work = inPlace;
    saveAnalyzeOutcome(report, model, record);
  });
}

// The stamp's time is read when this is called, not taken from run.startedAt.
TrainingStamp trainingStampOf(const RunIdentity& run) { return {run.id, runClockNow()}; }

std::wstring trainingSourceText(ModelFamily& family) { return sourceText(family, true, nullptr); }

std::wstring analyzeSourceText(ModelFamily& family, const Classification& report) {
  return sourceText(family, false, &report);
}

MailStep mailStepOf(const MailOutcome& mail) {
  switch (mail.kind) {
    case MailOutcome::Kind::Sent: return MailStep::Sent;
    case MailOutcome::Kind::NotSent: return MailStep::NotSent;
    case MailOutcome::Kind::Unconfirmed: return MailStep::Unconfirmed;
    // Any kind not listed above is kept as NotAsked.
    default: return MailStep::NotAsked;
  }
}

std::wstring statusText(RunStatus status, MailStep mail) {
  switch (status) {
    case RunStatus::Successful:
      // The mail step changes the word only for a successful run; a stopped or failed run shows
      // its status alone, whatever the mail step was.
      return mail == MailStep::NotSent       ? run_text::kNotMailed
             : mail == MailStep::Unconfirmed ? run_text::kMailingUnconfirmedStatus
                                             : run_text::kSuccessful;
    case RunStatus::Stopped:
      return run_text::kStopped;
    default:
      return run_text::kFailed;
  }
}

std::wstring statusText(const TrainResult& row) { return statusText(statusOf(row), mailStepOf(row.mail)); }

std::wstring detailsWithMail(const std::wstring& details, const std::wstring& mailText) {
  return mailText.empty() ? details : joinedSentences(details, mailText);
}

std::wstring runTimeText(std::int64_t at) {
  SystemTime time;
  // When the instant cannot be turned into local time, the raw count of seconds is shown instead.
  if (!localTimeAt(at, time)) return std::to_wstring(at);
  try {
    return toText(DateTime::fromSystemTime(time).toVariant()) + L" (" + zoneText(at) + L")";
  } catch (const std::exception&) {
    return std::to_wstring(at);  // a time outside the dates an automation date holds
  }
}

std::wstring zoneText(std::int64_t at) {
  // The offset is in seconds, and it is taken at that instant, so the two sides of a clock change
  // show different zones.
  const std::int64_t offset = localZoneOffsetAt(at);
  if (offset == 0) return L"UTC";
  // The sign is split off before dividing, so both halves come out non-negative: an offset of
  // -12600 seconds gives 210 minutes, then "UTC-03:30"; 3600 gives 60 minutes, then "UTC+01:00". A
  // zero offset has already returned "UTC" rather than "UTC+00:00".
  const std::int64_t minutes = (offset < 0 ? -offset : offset) / 60;
  wchar_t text[32];
  std::swprintf(text, 32, L"UTC%lc%02lld:%02lld", offset < 0 ? L'-' : L'+', static_cast<long long>(minutes / 60),
                static_cast<long long>(minutes % 60));
  return text;
}

std::wstring localTimeText(std::chrono::system_clock::time_point at) {
  return runTimeText(static_cast<std::int64_t>(std::chrono::system_clock::to_time_t(at)));
}

std::wstring runWhenAndSource(std::int64_t at, const std::wstring& source) {
  const std::wstring when = runTimeText(at);
  return source.empty() ? when : formatMessage(run_text::kRunWhenAndSource, {when, source});
}

std::wstring outcomeText(const RunOutcomeRecord& record) {
  return statusText(record.status, record.mail) + L": " + detailsWithMail(record.details, shownMailText(record));
}

std::wstring shownMailText(const RunOutcomeRecord& record) {
  std::wstring text = record.mailText;
  // A record with no acceptance instant (0) or no stored time text keeps its mail sentence exactly
  // as it was written.
  if (record.mailAcceptedAt == 0 || record.mailAcceptedText.empty()) return text;
  // Only the first place the stored time text appears is swapped; when the sentence does not hold
  // it, the text is returned unchanged.
  const std::size_t at = text.find(record.mailAcceptedText);
  if (at != std::wstring::npos) text.replace(at, record.mailAcceptedText.size(), runTimeText(record.mailAcceptedAt));
  return text;
}

}  // namespace orvane
