// What the runs keep of each cluster's outcome for the cluster's pages (run_outcome_record.h),
// and the words those pages say it in: a training's in the family's folder, an Analyze's in the
// report's, each the cluster's row of the Status table with the run's id, when the cluster's
// outcome was reached, and what the run read.
//
// A record that cannot be kept (a folder the user may not write) is said as a line of the run
// and changes nothing else of it: the run's work is done by then.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "analysis/store/run_outcome_record.h"
#include "console/runs/baseline_training.h"
#include "console/runs/run_notificator.h"

namespace orvane {

class Classification;
class ConcreteModel;
class ModelFamily;

// One run over one or more clusters.
struct RunIdentity {
  std::wstring id;  // one newRunId() for the whole run
  std::wstring source;  // what the run reads, as dataSourceText says it
  // When the run started: what names it on every cluster's page, and in its results.
  std::int64_t startedAt = runClockNow();
};

// Each record names the work it was kept beside (RunOutcomeRecord::work): the baseline or the
// results the run put in place (a successful training; an Analyze that published results), or
// those it left there. A run whose baseline or results another run has replaced since keeps no
// record: the newer run's record (or, when that run was cut before keeping it, nothing) speaks
// beside them.
void recordTrainingOutcome(const ConcreteModel& model, const TrainResult& row, const RunIdentity& run,
                           RunNotificator& notificator);
void recordAnalyzeOutcome(const Classification& report, const ConcreteModel& model, const TrainResult& row,
                          const RunIdentity& run, RunNotificator& notificator, bool published = false);
// The stamp a training run saves its baseline with: its id, now.
TrainingStamp trainingStampOf(const RunIdentity& run);

// What the family's training and the report's Analyze read now; "" when it cannot be told.
std::wstring trainingSourceText(ModelFamily& family);
std::wstring analyzeSourceText(ModelFamily& family, const Classification& report);

// The mail step as the record keeps it.
MailStep mailStepOf(const MailOutcome& mail);
// The Status table's word: "Successful", "Not mailed" or "Mailing Unconfirmed" (successful, its
// e-mail report not sent, or sent whole and never answered), "Failed" or "Stopped".
std::wstring statusText(RunStatus status, MailStep mail);
std::wstring statusText(const TrainResult& row);
// The details followed by what the mail step said, when it said anything.
std::wstring detailsWithMail(const std::wstring& details, const std::wstring& mailText);
// A run's time (RunOutcomeRecord::at), in the machine's local time and the user locale's form
// of a date and time, followed by the zone in parentheses ("(UTC+01:00)"): consoles in other
// zones on one models folder each show an instant in their own clock, and say which.
std::wstring runTimeText(std::int64_t at);
// An instant as the Status rows and the results' titles show it (runTimeText).
std::wstring localTimeText(std::chrono::system_clock::time_point at);
// The zone runTimeText shows a time in, by its offset from UTC at that instant: "UTC+01:00",
// "UTC-03:30", "UTC" (the names of zones differ between machines; the offset does not).
std::wstring zoneText(std::int64_t at);
// "<when>, which read <source>", or "<when>" when the source is not told.
std::wstring runWhenAndSource(std::int64_t at, const std::wstring& source);
// "<status>: <details>" of a record, the details followed by what its mail step said.
std::wstring outcomeText(const RunOutcomeRecord& record);
// What the record's mail step said, the time the server accepted the report shown in this
// console's clock (runTimeText), whichever zone the console that ran it was in.
std::wstring shownMailText(const RunOutcomeRecord& record);

}  // namespace orvane
