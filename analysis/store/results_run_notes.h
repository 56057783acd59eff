// What a classification run has to tell of the results it leaves, kept with them in their
// database (table orvane_RunNotes, one row per note), so that whatever shows the results says
// it, after a restart too: which run made them (its id, when, from which source), a Stop that
// cut the run (the events the results keep, the analysis it cut while it ran, those it left
// unrun, the least typical events not chosen), the lines of the source it left out as damaged,
// how many lines were passed over whole (messages of other kinds than the type reads, lines of
// other devices, closings without their opening), and the clock the source's log was read in.
//
// A run writes its notes into its unfinished results before it publishes them
// (unfinished_results.h), so the notes are put in place together with the results, by the one
// rename; results without notes (written before notes existed) have nothing to tell. The notes are data like the rest of the file: read back,
// their texts are only ever shown, as plain text.
//
// Failures: the database's, as ComError.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/datasource/lines_left_out.h"

namespace orvane {

namespace ado {
class Connection;
}

// What a Stop left of a classification.
struct StoppedRunNote {
  std::int64_t eventsKept = 0;
  std::wstring schemaCut;  // the analysis schema the stop cut while it ran (its findings are not kept)
  std::vector<std::wstring> schemasNotRun;
  bool leastTypicalNotChosen = false;

  bool operator==(const StoppedRunNote&) const = default;
};

// Which run made the results: the id its record of the outcome carries (run_outcome_record.h),
// when the results were made, and what the run read.
struct ResultsMadeBy {
  std::wstring run;
  std::int64_t at = 0;  // seconds since 1970, UTC
  std::wstring source;
  // The report's period and its own filter as the run applied them, in words; "" when the run
  // did not tell them (results made before they were kept), and the filter "" when none was set.
  std::wstring period = {};
  std::wstring filter = {};

  bool operator==(const ResultsMadeBy&) const = default;
};

struct ResultsRunNotes {
  std::optional<ResultsMadeBy> madeBy;
  std::optional<StoppedRunNote> stopped;
  LinesLeftOut linesLeftOut;
  // Which clock the source's log was read in, one sentence per change of the zone's clocks inside
  // it, as the run said it (naming its zone and times).
  std::vector<std::wstring> logClock;

  bool empty() const noexcept { return !madeBy && !stopped && !linesLeftOut.any() && logClock.empty(); }
};

// Writes the notes into the results database at databasePath (no store may hold it in a
// transaction), in one transaction, in place of any notes it holds; empty notes write nothing.
void writeResultsRunNotes(const std::wstring& databasePath, const ResultsRunNotes& notes);

// The notes of the results open on connection; none when the database has no notes.
ResultsRunNotes readResultsRunNotes(ado::Connection& connection);

// The run that made the results database at databasePath, read while nobody replaces it
// (results_database_lock.h); "" when there is no such file or its notes name no run.
std::wstring resultsRunAt(const std::wstring& databasePath);

}  // namespace orvane
