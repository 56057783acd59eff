// What the last run on a cluster ended with, kept so that the cluster's pages say it after the
// analyst clicked elsewhere and after a restart, until the next run on the cluster replaces it:
//
//   the last training of a cluster     "<family folder>/cluster-<GUID>.outcome"
//   the last Analyze of it in a report "<report folder>/cluster-<GUID>.outcome"
//
// One small XML file per cluster and place, replaced whole by each save (atomic_save.h): a
// kill -9 at any file-system call leaves the record before the save or after it, and processes
// that save the same record side by side leave one of theirs whole. A record is written after
// what it tells of (a baseline published, results published), so a cut between the two, or
// another process publishing in between, leaves a record beside work of another run. So each
// record names the run whose work it was kept beside (work): its own run when that run put the
// baseline or the results in place, else the run of those it left there. The baseline carries
// its run (Serializer::loadTrainingStamp), the results theirs (results_run_notes.h), and a record
// is shown only beside work of the run it names (speaksBeside); otherwise the work's own stamp
// is all there is to say. The texts are data: read back, they are only ever shown, as plain
// text.
//
// The record goes with what it tells of, before it: with the cluster's results
// (deleteClusterResults) and with its training (clearTraining, deleteCluster).
//
// Failures: saves throw std::runtime_error with the system's text (nothing changed then); a
// record that cannot be read or understood throws std::runtime_error naming the file. One thread
// at a time per record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

class Classification;
class ConcreteModel;

// The Status table's word for a cluster's outcome.
enum class RunStatus { Successful, Failed, Stopped };

// The mail step of an Analyze, as the run reported it: Unconfirmed for a message the server had
// whole but never answered.
enum class MailStep { NotAsked, Sent, NotSent, Unconfirmed };

struct RunOutcomeRecord {
  std::wstring run;          // the run's id, shared by every cluster of one run
  std::int64_t at = 0;       // when the cluster's outcome was reached: seconds since 1970, UTC
  RunStatus status = RunStatus::Failed;
  std::wstring details;      // as the Status table's row gave them
  std::wstring source;       // what the run read; "" when it is not told
  MailStep mail = MailStep::NotAsked;
  std::wstring mailText;     // what the mail step said
  // Sent: when the server accepted the report (seconds since 1970, UTC; 0 not kept), and the
  // text mailText shows that time in, in the clock of the console that ran: a console in
  // another zone shows the instant in its own.
  std::int64_t mailAcceptedAt = 0;
  std::wstring mailAcceptedText;
  // The run of the baseline or results in place when the record was kept ("" for none, or work
  // that names no run); none in a record kept before records named it.
  std::optional<std::wstring> work;

  bool operator==(const RunOutcomeRecord&) const = default;
};

// Whether the record speaks of the work in place, made by run inPlace ("" when there is none or
// it names no run): it was kept beside that work; an older record that names no work, when the
// work names no run or is its own run's.
bool speaksBeside(const RunOutcomeRecord& record, const std::wstring& inPlace);

// A new run's id.
std::wstring newRunId();
// The current time as RunOutcomeRecord::at holds it.
std::int64_t runClockNow();

// The record files; a model without a family has none ("").
std::wstring trainingOutcomePath(const ConcreteModel& model);
std::wstring analyzeOutcomePath(const Classification& report, const ConcreteModel& model);

// Saves the record of the cluster's last training (its family's folder) or of its last Analyze
// in the report (the report's folder), in place of the one there.
void saveTrainingOutcome(const ConcreteModel& model, const RunOutcomeRecord& record);
void saveAnalyzeOutcome(const Classification& report, const ConcreteModel& model, const RunOutcomeRecord& record);

// The record there; none when there is no file.
std::optional<RunOutcomeRecord> loadTrainingOutcome(const ConcreteModel& model);
std::optional<RunOutcomeRecord> loadAnalyzeOutcome(const Classification& report, const ConcreteModel& model);

// The record's file in folder, for the store's own removals; none there is no error.
void removeRunOutcome(const std::wstring& folder, const ConcreteModel& model);

// The record as a file holds it, and back (what the loads and saves use).
std::string runOutcomeBytes(const RunOutcomeRecord& record);
// what names the file in the error.
RunOutcomeRecord runOutcomeOfBytes(const std::string& bytes, const std::wstring& what);

}  // namespace orvane
