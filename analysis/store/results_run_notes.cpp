/*
 * Stores a run's notes in the results database as rows of kind, name and number in one table, and
 * rebuilds the notes from those rows. writeResultsRunNotes first flattens the notes into rows in a
 * fixed order, then opens its own connection and, in one transaction, drops and recreates the
 * table before inserting the rows, so earlier notes are replaced whole. readResultsRunNotes works
 * on a connection its caller opened and folds the rows back in the order they were inserted.
 * resultsRunAt wraps it in the folder's shared lock and a connection of its own, and returns only
 * the run's id.
 */
#include "analysis/store/results_run_notes.h"

#include <memory>

#include "analysis/store/results_database_lock.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/win32/file_ops.h"

namespace orvane {

namespace {

constexpr wchar_t kNotesTable[] = L"orvane_RunNotes";

// The kinds of notes, one row each (the schemas not run, one row per schema, in their order).
constexpr wchar_t kMadeBy[] = L"madeBy";                    // name: the run's id; number: when
constexpr wchar_t kSource[] = L"source";                    // name: what the run read
constexpr wchar_t kPeriod[] = L"period";                    // name: the period the run applied
constexpr wchar_t kFilter[] = L"filter";                    // name: the report's filter it applied
constexpr wchar_t kStopped[] = L"stopped";                  // number: the events kept
constexpr wchar_t kSchemaCut[] = L"schemaCut";              // name: the schema's file name
constexpr wchar_t kSchemaNotRun[] = L"schemaNotRun";        // name: the schema's file name
// Its row's presence alone is the note: both name and number are written null.
constexpr wchar_t kLeastTypical[] = L"leastTypicalNotChosen";
constexpr wchar_t kLinesLeftOut[] = L"linesLeftOut";        // number: the lines
constexpr wchar_t kFirstLeftOut[] = L"firstLineLeftOut";    // name: the file ("" a table); number: the line
constexpr wchar_t kOtherMessages[] = L"otherMessages";      // number: the lines
constexpr wchar_t kOtherDevices[] = L"otherDevices";        // number: the lines
constexpr wchar_t kClosingsWithoutOpening[] = L"closingsWithoutOpening";  // number: the lines
constexpr wchar_t kLogClock[] = L"logClock";                // name: one sentence, in their order

// An empty or null column reads as "" without going through toText.
std::wstring textOf(const Variant& value) { return value.isEmptyOrNull() ? std::wstring() : toText(value); }

// A missing count reads as 0, which the reader treats the same as a count never written.
std::int64_t numberOf(const Variant& value) {
  if (value.isEmptyOrNull()) return 0;
  try {
    return toInt64(value);
  } catch (const ComError&) {
    return 0;  // not a number this system wrote: nothing to tell of it
  }
}

}  // namespace

// The rows go in the order the reader sees them (by rowid), which is what keeps schemasNotRun and
// logClock in their order; source, period and filter get rows only when not "", and the reader
// leaves them "" when their row is absent.
void writeResultsRunNotes(const std::wstring& databasePath, const ResultsRunNotes& notes) {
  // Returns before any connection is opened, so notes already in the database stay as they were.
  if (notes.empty()) return;
  std::vector<std::pair<std::wstring, std::pair<Variant, Variant>>> rows;
  const auto note = [&rows](const wchar_t* kind, Variant name, Variant number) {
    rows.push_back({kind, {std::move(name), std::move(number)}});
  };
  // The madeBy row is written even when run is "", because the reader takes the note's presence
  // from this row alone.
  if (const std::optional<ResultsMadeBy>& made = notes.madeBy) {
    note(kMadeBy, Variant(made->run), Variant(made->at));
    if (!made->source.empty()) note(kSource, Variant(made->source), Variant::null());
    if (!made->period.empty()) note(kPeriod, Variant(made->period), Variant::null());
    if (!made->filter.empty()) note(kFilter, Variant(made->filter), Variant::null());
  }
  // Written even when eventsKept is 0: it is the row that marks the run as stopped.
  if (const std::optional<StoppedRunNote>& stop = notes.stopped) {
    note(kStopped, Variant::null(), Variant(stop->eventsKept));
    if (!stop->schemaCut.empty()) note(kSchemaCut, Variant(stop->schemaCut), Variant::null());
    for (const std::wstring& schema : stop->schemasNotRun) note(kSchemaNotRun, Variant(schema), Variant::null());
    if (stop->leastTypicalNotChosen) note(kLeastTypical, Variant::null(), Variant::null());
  }
  // The first line left out is written only together with a positive count.
  if (const LinesLeftOut& left = notes.linesLeftOut; left.count > 0) {
    note(kLinesLeftOut, Variant::null(), Variant(static_cast<std::int64_t>(left.count)));
    note(kFirstLeftOut, Variant(left.first.file), Variant(static_cast<std::int64_t>(left.first.line)));
  }
  // A zero count writes no row and reads back as the field's default 0.
  const auto count = [&note](const wchar_t* kind, std::uint64_t lines) {
    if (lines > 0) note(kind, Variant::null(), Variant(static_cast<std::int64_t>(lines)));
  };
  count(kOtherMessages, notes.linesLeftOut.otherMessages);
  count(kOtherDevices, notes.linesLeftOut.otherDevices);
  count(kClosingsWithoutOpening, notes.linesLeftOut.closingsWithoutOpening);
  for (const std::wstring& clock : notes.logClock) note(kLogClock, Variant(clock), Variant::null());

  // A connection of its own: the transaction below needs that no store has the database in a
  // transaction.
  auto connection = makeCom<ado::Connection>();
  connection->open(ado::makeJetConnectionString(databasePath));
  // A failure leaves the transaction to the closing of the connection, which discards it.
  connection->execute(L"BEGIN TRANSACTION");
  // Dropping and recreating inside the transaction means a failure before COMMIT leaves the
  // earlier notes in place.
  connection->execute(std::wstring(L"DROP TABLE IF EXISTS [") + kNotesTable + L"]");
  connection->execute(std::wstring(L"CREATE TABLE [") + kNotesTable +
                      L"] (kind varchar(50) NOT NULL, name text, number bigint)");
  // Every value goes in as a parameter, so texts read from the source are never spliced into the
  // statement.
  for (const auto& [kind, values] : rows)
    connection->execute(std::wstring(L"INSERT INTO [") + kNotesTable + L"] (kind, name, number) VALUES (?, ?, ?)",
                        {Variant(kind), values.first, values.second}, nullptr);
  connection->execute(L"COMMIT TRANSACTION");
  connection->close();
}

ResultsRunNotes readResultsRunNotes(ado::Connection& connection) {
  ResultsRunNotes notes;
  ado::Backend& backend = connection.backend();
  std::vector<Variant> row;
  // Asks sqlite_master first, so results without a notes table read as empty notes instead of
  // failing on the select below.
  const std::unique_ptr<ado::RowCursor> tables = backend.execute(
      L"select count(*) from sqlite_master where type = 'table' and name = ?", {Variant(kNotesTable)}, nullptr);
  // No cursor, no row or a count of 0 all give the empty notes.
  if (!tables || !tables->next(row) || numberOf(row.at(0)) == 0) return notes;
  const std::unique_ptr<ado::RowCursor> rows = backend.execute(
      std::wstring(L"select kind, name, number from [") + kNotesTable + L"] order by rowid", {}, nullptr);
  // The two notes are gathered aside and set only when their marker row (stopped, madeBy) was
  // seen, so source, period or filter rows without a madeBy row are dropped.
  StoppedRunNote stop;
  bool stopped = false;
  ResultsMadeBy made;
  bool madeBy = false;
  // Rows of a kind not listed here are passed over.
  while (rows && rows->next(row)) {
    const std::wstring kind = textOf(row.at(0));
    const std::int64_t number = numberOf(row.at(2));
    if (kind == kMadeBy) {
      madeBy = true;
      made.run = textOf(row.at(1));
      made.at = number;
    } else if (kind == kSource) {
      made.source = textOf(row.at(1));
    } else if (kind == kPeriod) {
      made.period = textOf(row.at(1));
    } else if (kind == kFilter) {
      made.filter = textOf(row.at(1));
    } else if (kind == kStopped) {
      stopped = true;
      stop.eventsKept = number;
    } else if (kind == kSchemaCut) {
      stop.schemaCut = textOf(row.at(1));
    } else if (kind == kSchemaNotRun) {
      stop.schemasNotRun.push_back(textOf(row.at(1)));
    } else if (kind == kLeastTypical) {
      stop.leastTypicalNotChosen = true;
    } else if (kind == kLinesLeftOut) {
      // The fields are unsigned: a stored 0 or negative number reads as 0.
      notes.linesLeftOut.count = number > 0 ? static_cast<std::uint64_t>(number) : 0;
    } else if (kind == kFirstLeftOut) {
      // File and line are set together; a file of "" stands for a table.
      notes.linesLeftOut.first = {textOf(row.at(1)), number > 0 ? static_cast<std::uint64_t>(number) : 0};
    } else if (kind == kOtherMessages) {
      notes.linesLeftOut.otherMessages = number > 0 ? static_cast<std::uint64_t>(number) : 0;
    } else if (kind == kOtherDevices) {
      notes.linesLeftOut.otherDevices = number > 0 ? static_cast<std::uint64_t>(number) : 0;
    } else if (kind == kClosingsWithoutOpening) {
      notes.linesLeftOut.closingsWithoutOpening = number > 0 ? static_cast<std::uint64_t>(number) : 0;
    } else if (kind == kLogClock) {
      notes.logClock.push_back(textOf(row.at(1)));
    }
  }
  if (stopped) notes.stopped = std::move(stop);
  if (madeBy) notes.madeBy = std::move(made);
  return notes;
}

std::wstring resultsRunAt(const std::wstring& databasePath) {
  // The use is taken before the existence check, so a publish cannot put another file at the name
  // between the check and the read.
  const ResultsDatabaseUse use(databasePath);
  if (!fileExists(databasePath)) return {};
  auto connection = makeCom<ado::Connection>();
  connection->open(ado::makeJetConnectionString(databasePath));
  const std::optional<ResultsMadeBy> made = readResultsRunNotes(*connection).madeBy;
  connection->close();
  // A madeBy note with run "" also gives "".
  return made ? made->run : std::wstring();
}

}  // namespace orvane
