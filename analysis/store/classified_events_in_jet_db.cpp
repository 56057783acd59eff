#include "analysis/store/classified_events_in_jet_db.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

#include "analysis/base/diagnostic_log.h"
#include "analysis/base/model_columns.h"
#include "analysis/base/text_utilities.h"
#include "analysis/base/win32_result.h"
#include "analysis/datasource/data_source.h"
#include "analysis/datasource/field_descriptors.h"
#include "analysis/engine/compiled_event.h"
#include "analysis/engine/event_accessor.h"
#include "analysis/engine/raw_column_set.h"
#include "analysis/filter/event_rule.h"
#include "analysis/store/classified_event_rows.h"
#include "analysis/store/concrete_model.h"
#include "analysis/store/results_database_lock.h"
#include "platform/ado/catalog.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/sqlite_backend.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/path.h"
#include "platform/win32/path_utilities.h"

namespace orvane {

namespace rc = resultColumns;

namespace {

// The verdict text is a varchar(250) column: 249 characters at most, as for a rule name.
constexpr int kVarietyLength = 249;

const wchar_t* const kReservedNames[] = {
    rc::kEventId, rc::kTopmostVariety, rc::kTopmostSummary, rc::kCompiledData, rc::kTokenizedData,
    rc::kClassifiedByAgent, rc::kSequenceLength, rc::kChartX, rc::kChartY, rc::kChartZ,
    rc::kPolarX, rc::kPolarY, rc::kPolarZ, rc::kImpacts, rc::kPostX, rc::kPostY, rc::kPostZ,
    rc::kIndexInSequence, rc::kMembership};

bool hasControlCharacter(const std::wstring& name) {
  for (wchar_t c : name)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// A model or source column becomes a bracketed identifier beside the result columns.
void checkColumnName(const std::wstring& name, std::vector<std::wstring>& seen) {
  if (name.empty() || name.find_first_of(L"[]") != std::wstring::npos || hasControlCharacter(name))
    throw std::runtime_error("Invalid column name for the results database: '" + toUtf8(name) + "'");
  for (const wchar_t* reserved : kReservedNames)
    if (equalNoCase(name, reserved))
      throw std::runtime_error("The source column '" + toUtf8(name) +
                               "' has the name of a column of the classification results; rename "
                               "or exclude it");
  for (const std::wstring& other : seen)
    if (equalNoCase(name, other))
      throw std::runtime_error("Column name given twice for the results database: '" + toUtf8(name) + "'");
  seen.push_back(name);
}

std::wstring bracketed(const std::wstring& name) { return L"[" + name + L"]"; }

std::wstring aspectsIndexName(const std::wstring& aspectsTable) { return L"idx_" + aspectsTable; }

bool hasIndex(ado::Connection& connection, const std::wstring& name) {
  const ComPtr<ado::Recordset> found = connection.execute(
      L"select name from sqlite_master where type = 'index' and name = ? collate nocase", {Variant(name)}, nullptr);
  return found && !found->eof();
}

void createAspectsIndex(ado::Connection& connection, const std::wstring& aspectsTable) {
  connection.execute(L"CREATE INDEX IF NOT EXISTS " + bracketed(aspectsIndexName(aspectsTable)) + L" ON " +
                     bracketed(aspectsTable) + L" (" + rc::kEventId + L")");
}

// Whether a transaction is open on the connection: SQLite ends one itself when a write in it is
// interrupted.
bool inOpenTransaction(ado::Connection& connection) {
  const auto* sqlite = dynamic_cast<const ado::SqliteBackend*>(&connection.backend());
  return sqlite == nullptr || sqlite3_get_autocommit(sqlite->handle()) == 0;
}

}  // namespace

std::unique_ptr<ado::RowAppender> makeAspectsRows(ComPtr<ado::Connection> connection, const std::wstring& aspectsTable) {
  auto rows = std::make_unique<ado::RowAppender>(
      std::move(connection), aspectsTable,
      std::vector<std::wstring>{rc::kEventId, rc::kMembership, rc::kTopmostSummary, rc::kClassifiedByAgent});
  ado::CellValue empty;
  empty.text();  // an empty text, not NULL
  rows->fix(kAspectsAgent, empty);
  return rows;
}

bool restoreAspectsIndex(ado::Connection& connection, const std::wstring& mainTable) {
  const std::wstring aspectsTable = checkResultTableName(mainTable) + rc::kAspectsSuffix;
  if (hasIndex(connection, aspectsIndexName(aspectsTable)) ||
      !tableExists(aspectsTable, ComPtr<ado::Connection>(&connection)))
    return false;
  createAspectsIndex(connection, aspectsTable);
  return true;
}

const std::wstring& checkResultName(const std::wstring& name) {
  if (name.empty() || name.find_first_of(L"/\\[]") != std::wstring::npos ||
      name.find(L"..") != std::wstring::npos || hasControlCharacter(name))
    throw std::runtime_error("Invalid name for a results file or table: '" + toUtf8(name) + "'");
  return name;
}

std::wstring clusterDatabasePath(const std::wstring& folder, const ConcreteModel& cluster) {
  return concatPath(folder, L"cluster-" + checkResultName(cluster.clusterGUID())) + L".mdb";
}

const std::wstring& checkResultTableName(const std::wstring& name) {
  // A table name never reaches the file system, so only what the brackets cannot carry is refused.
  if (name.empty() || name.find_first_of(L"[]") != std::wstring::npos || hasControlCharacter(name))
    throw std::runtime_error("Invalid name for a results table: '" + toUtf8(name) + "'");
  return name;
}

std::wstring clusterMainTableName(const ConcreteModel& cluster) {
  // The whole name is checked: the one cluster a built-in family starts with is the unnamed
  // miscellaneous cluster, whose table is "M_".
  std::wstring table = L"M_" + cluster.displayName();
  checkResultTableName(table);
  return table;
}

std::wstring storedMainTable(ado::Connection& connection, const std::wstring& ruleName) {
  std::vector<std::wstring> names;
  for (const ado::TableInfo& table : ado::Catalog(ComPtr<ado::Connection>(&connection)).tables())
    if (table.type == L"TABLE") names.push_back(table.name);
  const auto has = [&names](const std::wstring& name) {
    return std::any_of(names.begin(), names.end(), [&name](const std::wstring& n) { return equalNoCase(n, name); });
  };
  if (has(ruleName)) return ruleName;
  std::vector<std::wstring> found;
  for (const std::wstring& name : names)
    if (has(name + rc::kSeqSuffix) && has(name + rc::kAspectsSuffix)) found.push_back(name);
  return found.size() == 1 ? found.front() : ruleName;
}

std::wstring jetColumnType(std::int32_t adoType, std::int32_t definedSize) {
  switch (adoType) {
    case 2: case 3: case 16: case 17: case 18: case 11:
      return L"int";
    case 19: case 20: case 21:  // unsigned 32-bit and 64-bit values do not fit an int
      return L"bigint";
    case 4: case 5: case 14: case 131: case 139:
      return L"float";
    case 6:
      return L"currency";
    case 7: case 64: case 133: case 134: case 135:
      return L"timestamp";
    case 8: case 129: case 130: case 200: case 201: case 202: case 203:
      return definedSize >= 250 ? L"text" : L"varchar(250)";
    default:
      return L"text";
  }
}

// What building rows remembers from one event to the next; one per thread that builds.
struct ClassifiedEventsInJetDB::RowCaches {
  std::uint64_t store = 0;  // the identity of the store whose rows these are
  const std::vector<std::int32_t>& rawPositions(const RawColumnSet* eventColumns, const std::vector<std::wstring>& rawNames);
  // The verdict text of a variety, cut to the column's length, in UTF-8.
  const std::string& varietyText(const std::wstring& variety);

  const RawColumnSet* positionsFor = nullptr;
  std::vector<std::wstring> positionsNames;  // the names of positionsFor's columns
  std::vector<std::int32_t> positions;
  std::wstring varietySource;
  std::string varietyUtf8;
};

struct ClassifiedEventsInJetDB::PreparedRows : PreparedEvent {
  bool hasRows = false;
  PendingEvent rows;
};


ClassifiedEventsInJetDB::ClassifiedEventsInJetDB(const Options& options)
    : ClassifiedEventCollection(options.names), omitRows(options.omitRows), columns_(&options.columns) {
  const ModelColumns& columns = options.columns;
  const RawColumnSet* rawColumns = options.rawColumns;
  // Every name is checked before the file is touched.
  checkResultTableName(options.mainTable);
  std::vector<std::wstring> seen;
  std::vector<std::wstring> modelTypes;
  for (const ColumnDefinition& c : columns) {
    checkColumnName(c.name, seen);
    const int at = options.sourceFields.indexOf(c.name);
    if (at < 0) throw std::runtime_error("Unknown column name");
    const FieldType& t = options.sourceFields[static_cast<std::size_t>(at)].type;
    modelTypes.push_back(jetColumnType(t.adoType, t.definedSize));
  }
  if (rawColumns != nullptr) {
    for (std::int32_t j = 0; j < rawColumns->size(); ++j) {
      const RawColumn& raw = rawColumns->column(j);
      checkColumnName(raw.name, seen);
      rawNames_.push_back(raw.name);
      rawTypes_.push_back(jetColumnType(raw.fieldType.adoType, raw.fieldType.definedSize));
    }
  }

  connection = makeCom<ado::Connection>();
  mainRecordset = makeCom<ado::Recordset>();
  seqRecordset = makeCom<ado::Recordset>();
  aspectsRecordset = makeCom<ado::Recordset>();

  const std::string file = toUtf8(options.databasePath);
  const std::wstring connectionString = ado::makeJetConnectionString(options.databasePath);
  bool created = false;
  {
    // A new file at the name of results is put there while nobody uses them, and the old file's
    // journal goes with it (results_database_lock.h); a run's unfinished file has no users.
    const bool replacing = !options.keepExisting || ::access(file.c_str(), F_OK) != 0;
    std::optional<FolderLock> nobodyUsing;
    if (replacing && !options.unfinished)
      nobodyUsing.emplace(parentFolder(options.databasePath), FolderLock::Mode::Exclusive);
    // A run's unfinished file is made (empty) and claimed by the run itself, and stays its own
    // for as long as the run lives (unfinished_results.h): it is written into, never replaced.
    if (!options.keepExisting && !options.unfinished && ::access(file.c_str(), F_OK) == 0)
      checkWin32Result(::unlink(file.c_str()) == 0);
    if (nobodyUsing) deleteFile(resultsJournalPath(options.databasePath));
    struct stat existing{};
    const bool missing = ::stat(file.c_str(), &existing) != 0;
    created = missing || (options.unfinished && existing.st_size == 0);
    if (missing) ado::Catalog::create(connectionString);
    connection->open(connectionString, L"", L"", ado::adOptionUnspecified);
  }
  if (options.unfinished) writtenPages_ = std::make_unique<StreamedFilePages>(options.databasePath);
  // Rows of a results table fill pages one after the other: in larger pages the writing
  // thread balances the tables' trees and writes pages less often. A page size holds from the
  // first table on, so only a new file gets it; the commits stay as atomic as before.
  if (created) connection->execute(std::wstring(L"PRAGMA page_size = ") + std::to_wstring(kPageSize));
  if (options.unfinished) connection->execute(L"PRAGMA synchronous = OFF");

  mainTable = options.mainTable;
  // The tables are made in one transaction: one commit (a few waits for the disk) instead of
  // one per statement, and a failure leaves no table half made. They are committed at once,
  // so that other connections see them while events are written.
  begin();
  createTables(modelTypes);
  flush();
  // New tables are made without it, and tables a cut run left may lack it.
  aspectsIndexDue_ = !hasIndex(*connection, aspectsIndexName(aspectsTable));
  mainRecordset->open(bracketed(mainTable), connection, ado::adOpenForwardOnly, ado::adLockOptimistic, ado::adCmdTable);
  seqRecordset->open(bracketed(seqTable), connection, ado::adOpenForwardOnly, ado::adLockOptimistic, ado::adCmdTable);
  aspectsRecordset->open(bracketed(aspectsTable), connection, ado::adOpenForwardOnly, ado::adLockOptimistic,
                         ado::adCmdTable);

  mainRows_ = std::make_unique<TableRows>(connection, mainTable, columns, rawNames_, true);
  seqRows_ = std::make_unique<TableRows>(connection, seqTable, columns, rawNames_, false);
  aspectsRows_ = makeAspectsRows(connection, aspectsTable);
  // The event's identity is the main table's row key (an INTEGER PRIMARY KEY): known without
  // reading the row back, unless an older table keeps it apart.
  caches_ = std::make_unique<RowCaches>();
  eventIdIsRowKey_ = ado::equalsAsciiNoCase(connection->backend().rowKeyColumn(mainTable), rc::kEventId);
  // An AUTOINCREMENT identity counts up by one from row to row, so the identities of main rows
  // that went in together are known from the last one's.
  if (eventIdIsRowKey_) {
    for (const ado::ColumnInfo& c : connection->backend().tableColumns(mainTable))
      if (ado::equalsAsciiNoCase(c.name, rc::kEventId)) eventIdsInOrder_ = c.autoIncrement;
  }
  fileTargets_.reset(new RowTargets{*connection, *mainRows_, *seqRows_, *aspectsRows_, {}});
  if (eventIdsInOrder_)
    startStaging();
  else
    writer_ = std::make_unique<WriteBehindQueue<std::unique_ptr<PendingBatch>>>(
        kWaitingBatches, [this](std::unique_ptr<PendingBatch>& batch) { writeBatch(*batch); });
}

ClassifiedEventsInJetDB::~ClassifiedEventsInJetDB() {
  try {
    handInBatch(Cut::Transaction);
  } catch (...) {
    // The writing failed before: what it did not write is lost, as the failure was raised.
  }
  stopWriting();
  try {
    if (aspectsIndexDue_) createAspectsIndex(*connection, aspectsTable);
  } catch (...) {
    // The rows are committed without it; opening the results builds it.
  }
  try {
    commit();
  } catch (...) {
    // The destructor cannot report; what was not committed is lost, as after a crash.
  }
  aspectsRows_.reset();
  seqRows_.reset();
  mainRows_.reset();
  seqRecordset->close();
  mainRecordset->close();
  aspectsRecordset->close();
  connection->close();
}

void ClassifiedEventsInJetDB::execute(const std::wstring& sql) {
  debugLogChars(sql.size(), sql.data());
  connection->execute(sql);
}

void ClassifiedEventsInJetDB::begin() {
  connection->execute(L"BEGIN TRANSACTION");
  inTransaction_ = true;
  uncommitted_ = 0;
}

void ClassifiedEventsInJetDB::commit() {
  if (!inTransaction_) return;
  inTransaction_ = false;
  slotsUsed_ = 0;
  connection->execute(L"COMMIT TRANSACTION");
  if (writtenPages_) writtenPages_->settle();
}

void ClassifiedEventsInJetDB::flush() {
  drainAndIndex();
  commit();
  begin();
}

void ClassifiedEventsInJetDB::discardUncommitted() {
  drain();
  inTransaction_ = false;
  slotsUsed_ = 0;
  if (inOpenTransaction(*connection)) connection->execute(L"ROLLBACK TRANSACTION");
  begin();
}

void ClassifiedEventsInJetDB::drainAndIndex() {
  drain();
  // Tables that lack it (an older run's) get it in the transaction of the rows written so far,
  // so no commit shows them without it; from then on every row keeps it up.
  if (aspectsIndexDue_) {
    createAspectsIndex(*connection, aspectsTable);
    aspectsIndexDue_ = false;
  }
}

void ClassifiedEventsInJetDB::finish() { flush(); }

void ClassifiedEventsInJetDB::handInBatch(Cut cut) {
  if (copier_) return handInStaged(cut);
  if (!filling_ || filling_->used == 0) return;
  writer_->handIn(std::move(filling_));
}

void ClassifiedEventsInJetDB::drain() {
  if (copier_) return drainStaged();
  if (!writer_) return;
  handInBatch();
  writer_->drain();
}

double ClassifiedEventsInJetDB::writingCpuSeconds() const noexcept {
  return copier_ ? copier_->writingCpuSeconds() : writer_->writingCpuSeconds();
}

void ClassifiedEventsInJetDB::writeBatch(PendingBatch& batch) {
  // Only tables whose identities are not known in advance come here: their events go in one by
  // one, each reading its identity back.
  for (std::size_t k = 0; k < batch.used; ++k) {
    insertRows(*fileTargets_, &batch.events[k], 1);
    if (++uncommitted_ >= kCommitInterval) {
      commit();
      begin();
    }
  }
  batch.used = 0;
}

void writeAllOrOneByOne(ado::Connection& connection, std::size_t count, const std::function<void()>& all,
                        const std::function<void(std::size_t)>& one) {
  // The rows that went in together go back to the savepoint and the events are written again
  // one at a time, up to the failure. A failure that ended the transaction (SQLite rolls it back
  // after some I/O errors) left no savepoint, and nothing of the transaction, as it would have
  // one at a time.
  connection.execute(L"SAVEPOINT orvane_events");
  try {
    all();
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    try {
      connection.execute(L"ROLLBACK TO orvane_events");
      connection.execute(L"RELEASE orvane_events");
    } catch (...) {
      std::rethrow_exception(failure);
    }
    for (std::size_t k = 0; k < count; ++k) one(k);
    return;
  }
  connection.execute(L"RELEASE orvane_events");
}

void ClassifiedEventsInJetDB::writeEvents(RowTargets& into, PendingEvent* events, std::size_t count) {
  if (count == 1) return insertRows(into, events, 1);
  writeAllOrOneByOne(
      into.connection, count, [&] { insertRows(into, events, count); },
      [&](std::size_t k) { insertRows(into, &events[k], 1); });
}

void ClassifiedEventsInJetDB::insertRows(RowTargets& into, PendingEvent* events, std::size_t count) {
  using T = TableRows;
  // Each table's rows go in together, in the order of the events, as they went in one by one.
  std::vector<ado::RowCells*>& rows = into.rows;
  rows.clear();
  for (std::size_t k = 0; k < count; ++k) rows.push_back(&events[k].main);
  // The identities of rows that went in together count up to the last one's.
  const std::int32_t firstId =
      eventIdOf(into.main.rows.append(rows.data(), count)) - static_cast<std::int32_t>(count - 1);
  rows.clear();
  for (std::size_t k = 0; k < count; ++k) {
    for (std::size_t r = 0; r < events[k].sequenceRows; ++r) {
      events[k].sequence[r].cells[T::kEventId].setInteger(firstId + static_cast<std::int32_t>(k));
      rows.push_back(&events[k].sequence[r]);
    }
  }
  if (!rows.empty()) into.seq.rows.append(rows.data(), rows.size());
  rows.clear();
  for (std::size_t k = 0; k < count; ++k) {
    events[k].aspects.cells[kAspectsEventId].setInteger(firstId + static_cast<std::int32_t>(k));
    rows.push_back(&events[k].aspects);
  }
  into.aspects.append(rows.data(), count);
}

void ClassifiedEventsInJetDB::createTables(const std::vector<std::wstring>& modelTypes) {
  seqTable = mainTable + rc::kSeqSuffix;
  aspectsTable = mainTable + rc::kAspectsSuffix;
  if (tableExists(mainTable, connection)) return;

  std::wstring sourceColumns;
  for (std::size_t c = 0; c < modelTypes.size(); ++c)
    sourceColumns += L"\n\t, " + bracketed((*columns_)[c].name) + L" " + modelTypes[c];
  for (std::size_t j = 0; j < rawNames_.size(); ++j)
    sourceColumns += L"\n\t, " + bracketed(rawNames_[j]) + L" " + rawTypes_[j];
  auto column = [](const wchar_t* name, const wchar_t* type) {
    return std::wstring(L"\n\t, ") + name + L" " + type;
  };
  const std::wstring coordinates = column(rc::kChartX, L"float") + column(rc::kChartY, L"float") +
                                   column(rc::kChartZ, L"float") + column(rc::kPolarX, L"float") +
                                   column(rc::kPolarY, L"float") + column(rc::kPolarZ, L"float");
  const std::wstring post = column(rc::kPostX, L"float") + column(rc::kPostY, L"float") + column(rc::kPostZ, L"float");

  // Summaries and number lists grow with the model's columns: long text, not varchar(250).
  execute(L"create table " + bracketed(mainTable) + L" (\n\t  " + rc::kEventId +
          L" int identity\n\t, indexInSequence int\n\t, membership float" + sourceColumns +
          column(rc::kTopmostVariety, L"varchar(250)") + column(rc::kTopmostSummary, L"text") +
          column(rc::kCompiledData, L"text") + column(rc::kTokenizedData, L"text") +
          column(rc::kClassifiedByAgent, L"int") + column(rc::kSequenceLength, L"int") + coordinates +
          column(rc::kImpacts, L"text") + post + L"\n\t, CONSTRAINT " +
          bracketed(mainTable + L"_PrimaryKey") + L" PRIMARY KEY (" + rc::kEventId + L")\n)");
  execute(L"create table " + bracketed(seqTable) + L" (\n\t  " + rc::kEventId +
          L" int \n\t, indexInSequence int\n\t, membership float" + sourceColumns +
          column(rc::kTopmostVariety, L"varchar(250)") + column(rc::kCompiledData, L"text") +
          column(rc::kTokenizedData, L"text") + column(rc::kClassifiedByAgent, L"int") + coordinates +
          column(rc::kImpacts, L"text") + post + L"\n)");
  execute(L"CREATE INDEX " + bracketed(L"idx_" + seqTable) + L" ON " + bracketed(seqTable) + L" (" +
          rc::kEventId + L")");
  execute(L"create table " + bracketed(aspectsTable) + L" (\n\t  " + rc::kEventId +
          L" int \n\t, membership float" + column(rc::kClassifiedByAgent, L"varchar(250)") +
          column(rc::kTopmostSummary, L"text") + L"\n)");
  // Kept up row by row on the writing thread, beside the scoring. Built once the rows were in,
  // it cost fewer instructions but came after everything else, on one thread: some eleven
  // seconds of a 25 000 000-event day, reading the whole table back.
  createAspectsIndex(*connection, aspectsTable);
}

const std::vector<std::int32_t>& ClassifiedEventsInJetDB::RowCaches::rawPositions(
    const RawColumnSet* eventColumns, const std::vector<std::wstring>& rawNames) {
  // The event's raw columns are found by name once per raw column set, not per row. A set is
  // known by its address and its names: a later set may take the address of one destroyed.
  bool same = eventColumns == positionsFor && positions.size() == rawNames.size();
  if (same && eventColumns != nullptr) {
    same = eventColumns->size() == static_cast<std::int32_t>(positionsNames.size());
    for (std::int32_t j = 0; same && j < eventColumns->size(); ++j)
      same = eventColumns->column(j).name == positionsNames[static_cast<std::size_t>(j)];
  }
  if (!same) {
    positions.clear();
    positionsNames.clear();
    for (const std::wstring& name : rawNames) positions.push_back(eventColumns != nullptr ? eventColumns->indexOf(name) : -1);
    if (eventColumns != nullptr)
      for (std::int32_t j = 0; j < eventColumns->size(); ++j) positionsNames.push_back(eventColumns->column(j).name);
    positionsFor = eventColumns;
  }
  return positions;
}

const std::string& ClassifiedEventsInJetDB::RowCaches::varietyText(const std::wstring& variety) {
  // The verdict names repeat from event to event: cut and encoded once per name.
  if (variety != varietySource) {
    varietySource = variety;
    varietyUtf8 = toUtf8(truncateWithSuffix(variety, kVarietyLength, L"..."));
  }
  return varietyUtf8;
}

void ClassifiedEventsInJetDB::writeRow(const TableRows& table, ado::RowCells& out, const EventAccessor& event,
                                       std::int32_t row, float membership, const TopmostResult* verdict,
                                       const EventCoordinates& coordinates, RowCaches& caches) const {
  using T = TableRows;
  const ado::RowAppender& rows = table.rows;
  if (row > 0) out.setInteger(T::kIndex, row);  // the main row's is fixed
  out.setDouble(T::kMembership, membership);
  // A dictionary's value is set from the dictionary itself: a copy would copy its text per row.
  for (std::size_t c = 0; c < columns_->size(); ++c) {
    const auto column = static_cast<std::int32_t>(c);
    if (const Variant* known = event.dictionaryValue(row, column))
      rows.setValue(out, table.firstModel + c, *known);
    else
      rows.setValue(out, table.firstModel + c, event.value(row, column));
  }
  const std::vector<std::int32_t>& positions = caches.rawPositions(event.rawColumns(), rawNames_);
  for (std::size_t j = 0; j < positions.size(); ++j) {
    if (positions[j] < 0 || positions[j] >= event.rawColumnCount()) continue;
    if (const Variant* known = event.rawDictionaryValue(row, positions[j]))
      rows.setValue(out, table.firstRaw + j, *known);
    else
      rows.setValue(out, table.firstRaw + j, event.rawValue(row, positions[j]));
  }

  const std::wstring* variety = nullptr;
  std::int32_t agent = 0;
  if (verdict == &typicalEventVerdict) {
    variety = &names.typicalEvent, agent = 1;
  } else if (verdict == &standardEventVerdict || verdict == &basisEventVerdict) {
    variety = &names.basisEvent, agent = 1;
  } else if (verdict != nullptr && verdict->precedent != nullptr) {
    variety = &names.reclassifiedEvent, agent = 4;
  } else if (verdict != nullptr && verdict->rule != nullptr) {
    variety = &verdict->rule->name, agent = 2;
  }
  if (variety != nullptr) {
    out.text(T::kVariety) = caches.varietyText(*variety);
    out.setInteger(T::kAgent, agent);
  } else {
    // What the tables give a column not written (they have no defaults), but written: rows of
    // the same columns go in together, whatever their verdicts.
    out.setNull(T::kVariety);
    out.setNull(T::kAgent);
  }

  const CompiledEvent& e = event.event();
  const auto width = static_cast<std::size_t>(e.width());
  appendNumberList(e.values(row), width, out.text(T::kTokenized));
  appendNumberList(e.compiledValues(row), width, out.text(T::kCompiled));
  // In the order of the coordinate columns: chart X, Y, Z, then polar X, Y, Z.
  const float values[6] = {coordinates.chartX, coordinates.chartY, coordinates.chartZ,
                           coordinates.polarX, coordinates.polarY, coordinates.polarZ};
  for (std::size_t k = 0; k < 6; ++k) out.setDouble(T::kCoordinates + k, values[k]);
}

std::int32_t ClassifiedEventsInJetDB::eventIdOf(const Variant& rowKey) {
  if (eventIdIsRowKey_) return toInt32(rowKey);
  // The first column of a row read back by its key (after the key itself) is the identity.
  const std::vector<Variant> row = connection->backend().readRow(mainTable, rowKey);
  return toInt32(row.at(1));
}

void ClassifiedEventsInJetDB::add(const EventAccessor& event, float membership,
                                  const TopmostResult* verdict, const EventCoordinates& coordinates,
                                  const float* impacts) {
  ClassifiedEventCollection::add(event, membership, verdict, coordinates, impacts);
  if (event.rowCount() <= 0) return;  // an event without rows has nothing to store
  // A failure leaves the place half filled and not counted: the next event fills it anew.
  buildRows(event, membership, verdict, coordinates, impacts, nextPending(), *caches_);
  pendingFilled();
}

std::unique_ptr<PreparedEvent> ClassifiedEventsInJetDB::newPrepared() const {
  return std::make_unique<PreparedRows>();
}

void ClassifiedEventsInJetDB::prepare(const EventAccessor& event, float membership, const TopmostResult* verdict,
                                      const EventCoordinates& coordinates, const float* impacts,
                                      PreparedEvent& out) const {
  auto& prepared = static_cast<PreparedRows&>(out);
  prepared.hasRows = false;
  if (event.rowCount() <= 0) return;
  // One cache per building thread, not per prepared event: the events of a batch share their
  // raw column set, which changes from batch to batch, and would fill each event's cache anew.
  thread_local RowCaches caches;
  if (caches.store != identity()) {
    caches = RowCaches();
    caches.store = identity();
  }
  buildRows(event, membership, verdict, coordinates, impacts, prepared.rows, caches);
  prepared.hasRows = true;
}

void ClassifiedEventsInJetDB::addPrepared(PreparedEvent& prepared) {
  ClassifiedEventCollection::addPrepared(prepared);
  auto& rows = static_cast<PreparedRows&>(prepared);
  if (!rows.hasRows) return;
  // The rows change places with a written event's, whose memory the next preparing reuses.
  std::swap(nextPending(), rows.rows);
  rows.hasRows = false;
  pendingFilled();
}

ClassifiedEventsInJetDB::PendingEvent& ClassifiedEventsInJetDB::nextPending() {
  if (!filling_) filling_ = spareBatch();
  PendingBatch& batch = *filling_;
  if (batch.used == batch.events.size()) batch.events.emplace_back();
  return batch.events[batch.used];
}

void ClassifiedEventsInJetDB::pendingFilled() {
  ++filling_->used;
  if (copier_) {
    // Commits come after the same events as when the rows went in one by one.
    if (++transactionEvents_ == kCommitInterval) return handInBatch(Cut::Transaction);
    if (++imageEvents_ == kImageEvents) return handInBatch(Cut::Image);
  }
  if (filling_->used == kWriteBatch) handInBatch();
}

std::unique_ptr<ClassifiedEventsInJetDB::PendingBatch> ClassifiedEventsInJetDB::spareBatch() {
  std::unique_ptr<PendingBatch> batch;
  if (writer_) batch = writer_->spare();
  for (std::size_t k = 0; !batch && k < stagers_.size(); ++k) batch = stagers_[k]->queue->spare();
  return batch ? std::move(batch) : std::make_unique<PendingBatch>();
}

void ClassifiedEventsInJetDB::buildRows(const EventAccessor& event, float membership, const TopmostResult* verdict,
                                        const EventCoordinates& coordinates, const float* impacts, PendingEvent& out,
                                        RowCaches& caches) const {
  using T = TableRows;
  const std::int32_t rows = event.rowCount();
  if (out.sequence.size() + 1 < static_cast<std::size_t>(rows)) out.sequence.resize(static_cast<std::size_t>(rows) - 1);
  for (std::int32_t i = 0; i < rows; ++i) {
    const TableRows& table = i == 0 ? *mainRows_ : *seqRows_;
    ado::RowCells& cells = i == 0 ? out.main : out.sequence[static_cast<std::size_t>(i) - 1];
    table.rows.shape(cells);
    writeRow(table, cells, event, i, membership, verdict, coordinates, caches);
    if (i == 0) {
      cells.setInteger(T::kSequenceLength, rows);
      std::string& summary = cells.text(T::kSummary);
      if (verdict == nullptr || verdict->entries.empty())
        appendUtf8(names.impossibleToEstimate, summary);
      else
        appendUtf8(verdict->summaryText(3, omitRows, L","), summary);
      if (impacts != nullptr) appendNumberList(impacts, columns_->size(), cells.text(T::kImpacts));
      // The aspects row repeats the summary.
      aspectsRows_->shape(out.aspects);
      out.aspects.text(kAspectsSummary) = summary;
    } else {
      cells.setInteger(T::kEventId, 0);  // the writing thread puts in the identity
    }
  }
  out.aspects.setInteger(kAspectsEventId, 0);
  out.aspects.setDouble(kAspectsMembership, membership);
  out.sequenceRows = static_cast<std::size_t>(rows) - 1;
}

ClassifiedEventsInJetDB::PendingRecords::~PendingRecords() {
  if (!armed) return;
  for (ado::RowAppender* rows : {&store.mainRows_->rows, &store.seqRows_->rows, store.aspectsRows_.get()}) rows->clear();
  if (!recordsets) return;
  for (ado::Recordset* rs : {store.mainRecordset.get(), store.seqRecordset.get(), store.aspectsRecordset.get()}) {
    try {
      rs->cancelUpdate();
    } catch (...) {
      // Cleaning up after a failure: the first error is the one to report, not this one.
    }
  }
}

std::int32_t ClassifiedEventsInJetDB::startNewSequence(DataSource& source,
                                                       const std::vector<std::wstring>& columnNames,
                                                       const float* tokenValues,
                                                       std::int32_t tokenCount) {
  drain();
  PendingRecords dropPending{*this, true};
  mainRecordset->addNew();
  const AdoFields fields(*mainRecordset);
  fields.field(rc::kIndexInSequence).setLong(0);
  for (const std::wstring& name : columnNames) {
    const Variant value = source.getValue(name);
    if (!value.deref().isNull()) fields.field(name).setValue(value);
  }
  fields.field(rc::kTokenizedData).setText(numberList(tokenValues, static_cast<std::size_t>(std::max(tokenCount, 0))));
  fields.field(rc::kSequenceLength).setLong(1);
  mainRecordset->update();
  dropPending.armed = false;
  const std::int32_t id = fields.field(rc::kEventId).asLong();
  if (++uncommitted_ >= kCommitInterval) flush();
  return id;
}

}  // namespace orvane
