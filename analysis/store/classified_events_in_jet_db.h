// ClassifiedEventsInJetDB: the results database of one cluster and report, "cluster-<cluster
// name>.mdb" in the report's classification folder (an SQLite file behind the Jet connection
// string), with three tables:
//   T           one row per classified event: orvane_EventID (identity), indexInSequence (0),
//               membership, the model columns, the raw source columns, then orvane_TopmostVariety,
//               orvane_TopmostSummary, orvane_CompiledData, orvane_TokenizedData,
//               orvane_ClassifiedByAgent, orvane_SequenceLength, orvane_chartX/Y/Z,
//               orvane_polarX/Y/Z, orvane_Impacts, orvane_postX/Y/Z
//   T_Seq       rows 2, 3, ... of event sequences (orvane_EventID of the main row,
//               indexInSequence 1, 2, ...)
//   T_Aspects   one row per event: orvane_EventID, membership, orvane_ClassifiedByAgent (""),
//               orvane_TopmostSummary
// The result views and the classification run's summary SQL read these column by column.
//
// The aspects table's index on orvane_EventID (idx_<table>_Aspects) is made with the tables and
// kept up row by row. Tables without it (older runs built it at their end, and a run cut before
// then left none) get it at the store's first flush() or finish() (or in its destructor), and
// restoreAspectsIndex() builds it when such results are opened.
//
// An unfinished file (a run's, Options::unfinished) keeps only its last written pages in the
// system's page cache (StreamedFilePages): a day's results run to gigabytes. Only there: the
// descriptor that takes does not exist for a file other connections of the process may hold,
// whose locks its closing would drop.
//
// Names: a cluster's GUID becomes part of a file name only after checkResultName accepts it,
// its display name part of a table name only after checkResultTableName does; model and source column names must be bracketable and must not
// be one of the result columns above (a clear std::runtime_error otherwise, before anything is
// created). Texts whose length depends on the data (summaries, number lists) are written to
// long text columns, so no event fails at 250 characters; the verdict text is cut to 249.
//
// Writes run in transactions: one is open while the store is, committed every
// kCommitInterval events, by flush(), finish() and by the destructor; rows not yet committed
// are lost if the process dies. Commits wait until the disk has them (SQLite's full
// synchronous mode), except those of an unfinished file (Options::unfinished).
//
// Events are written behind the caller: add() turns an event into its rows (every value
// converted and every text built on the calling thread, where the event's dictionaries are),
// or prepare() does so on a classifier's scoring thread and addPrepared() takes the rows in
// order, and they go on kWriteBatch events at a time. flush(), finish(), startNewSequence() and
// the destructor first wait until every event added is written. Each table's rows go in the
// order of the events: a batch's main rows by one statement step, then their sequence rows,
// then their aspects rows, under a savepoint.
// Where the event's identity is an AUTOINCREMENT key (tables this store makes), the events are
// first inserted kImageEvents at a time into in-memory copies of the tables, on kStagingThreads
// threads taking turns, and the store's writing thread then copies the copies' records into the
// file whole, in order, committing after the same events as before: the identities are given
// in advance, counting on from the file's last. Otherwise a single writing thread inserts the
// batches into the file (at most kWaitingBatches waiting).
//
// Failures: ADO failures (opening, a statement, adding or updating a record) raise ComError; a
// file that cannot be deleted raises std::runtime_error with the system's text. A value that
// cannot be stored fails add() itself; a failure of the database while rows are inserted ends
// the writing (the events behind it are not written) and is raised by the next add(), by
// flush() and by finish(), so a run that calls finish() at its end never misses it.
// Thread rule: one thread at a time; the store is lent to the automation module's target but
// never used by two threads at once. Its connection is the writing thread's while events wait:
// whoever uses `connection` directly calls flush() or finish() first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/engine/classified_event_collection.h"
#include "analysis/store/ado_fields.h"
#include "analysis/store/number_list.h"
#include "analysis/store/write_behind_queue.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ado/row_appender.h"
#include "platform/ado/sqlite_staging.h"
#include "platform/win32/streamed_file_pages.h"

namespace orvane {

class ConcreteModel;
class DataSource;
class FieldDescriptors;
class ModelColumns;
class RawColumnSet;

namespace resultColumns {
inline constexpr wchar_t kEventId[] = L"orvane_EventID";
inline constexpr wchar_t kTopmostVariety[] = L"orvane_TopmostVariety";
inline constexpr wchar_t kTopmostSummary[] = L"orvane_TopmostSummary";
inline constexpr wchar_t kCompiledData[] = L"orvane_CompiledData";
inline constexpr wchar_t kTokenizedData[] = L"orvane_TokenizedData";
inline constexpr wchar_t kClassifiedByAgent[] = L"orvane_ClassifiedByAgent";
inline constexpr wchar_t kSequenceLength[] = L"orvane_SequenceLength";
inline constexpr wchar_t kChartX[] = L"orvane_chartX";
inline constexpr wchar_t kChartY[] = L"orvane_chartY";
inline constexpr wchar_t kChartZ[] = L"orvane_chartZ";
inline constexpr wchar_t kPolarX[] = L"orvane_polarX";
inline constexpr wchar_t kPolarY[] = L"orvane_polarY";
inline constexpr wchar_t kPolarZ[] = L"orvane_polarZ";
inline constexpr wchar_t kImpacts[] = L"orvane_Impacts";
inline constexpr wchar_t kPostX[] = L"orvane_postX";
inline constexpr wchar_t kPostY[] = L"orvane_postY";
inline constexpr wchar_t kPostZ[] = L"orvane_postZ";
inline constexpr wchar_t kIndexInSequence[] = L"indexInSequence";
inline constexpr wchar_t kMembership[] = L"membership";
inline constexpr wchar_t kSeqSuffix[] = L"_Seq";
inline constexpr wchar_t kAspectsSuffix[] = L"_Aspects";
}  // namespace resultColumns

// Refuses (std::runtime_error "Invalid name for a results file or table: '<name>'") a name that
// is empty or holds '/', '\\', "..", '[', ']' or a control character; returns it otherwise.
const std::wstring& checkResultName(const std::wstring& name);

// concatPath(folder, "cluster-" + the cluster's GUID) + ".mdb", the GUID checked first: the one
// name of a cluster's results database for the store, the deletions and the result views.
std::wstring clusterDatabasePath(const std::wstring& folder, const ConcreteModel& cluster);
// Refuses (std::runtime_error "Invalid name for a results table: '<name>'") a table name that
// is empty or holds '[', ']' or a control character; returns it otherwise. The name is always
// written bracketed, so separators and dots are plain characters in it.
const std::wstring& checkResultTableName(const std::wstring& name);
// "M_" + the cluster's display name (which may be empty), checked first. The database file is
// named by the GUID, so the name only has to be a table name. The one rule of the name: every
// store writes it, and every reader looks for it first (storedMainTable).
std::wstring clusterMainTableName(const ConcreteModel& cluster);
// The main table of the results in the database on connection: ruleName (clusterMainTableName)
// when the database has that table; otherwise the one main table the database holds (a table T
// beside T_Seq and T_Aspects), which results written under another name of the cluster have
// (before its family was renamed: a family's one cluster bears the family's name). ruleName
// again when the database holds no such table or more than one. The engine's failures raise
// ComError.
std::wstring storedMainTable(ado::Connection& connection, const std::wstring& ruleName);

// Builds the aspects table's index of the results whose main table is mainTable on connection
// when the table lacks it (a run that wrote them was cut before it built it); true when it did.
// Results without an aspects table are left alone. The engine's failures raise ComError.
bool restoreAspectsIndex(ado::Connection& connection, const std::wstring& mainTable);

// The Jet column type of a source column: "int" for 16/32-bit integers and booleans, "bigint"
// for 64-bit and unsigned 32-bit integers, "float", "currency", "timestamp", "text" or
// "varchar(250)" for texts by their defined size, and "text" for any other type (it holds any
// value's text).
std::wstring jetColumnType(std::int32_t adoType, std::int32_t definedSize);

struct ClassifiedEventsInJetDB : ClassifiedEventCollection {
  // Every commit waits for the disk (a few milliseconds): large transactions keep that out of
  // the time per event, and SQLite spills a large transaction's pages to the file, so memory
  // stays bounded.
  static constexpr std::int32_t kCommitInterval = 20000;
  // Events handed to the writing thread at once, and batches that may wait for it.
  static constexpr std::size_t kWriteBatch = 256;
  static constexpr std::size_t kWaitingBatches = 16;
  // Staged writing: the threads that build the rows in memory, the events of one image they
  // build, and the images handed on ahead of the one being copied into the file.
  static constexpr std::size_t kStagingThreads = 2;
  static constexpr std::int32_t kImageEvents = 4096;
  static constexpr std::size_t kWaitingImages = 2;
  // The page size of a new results database, in bytes.
  static constexpr std::int32_t kPageSize = 8192;

  // Where and how a store writes. Without keepExisting an existing file is deleted first; with
  // it, tables that exist are kept and new events appended. A store that makes a new file at
  // the name of results (not unfinished) does so with the report folder's lock exclusive,
  // waiting for those who use the results there, and takes the old file's journal away
  // (results_database_lock.h). Model column types come from the
  // source's field descriptors; rawColumns may be null (no raw columns).
  struct Options {
    std::wstring databasePath;
    std::wstring mainTable;
    const ModelColumns& columns;
    bool omitRows;
    const RawColumnSet* rawColumns = nullptr;
    const FieldDescriptors& sourceFields;
    bool keepExisting = false;
    // The file is a run's unfinished results (unfinished_results.h): removed unless the whole
    // run is published, and synced whole by the publishing. Its commits are then not synced
    // one by one (each waited for the disk several times), which a kill -9 never needed: the
    // system keeps what was written.
    bool unfinished = false;
    StandardTopmostNames names = {};
  };
  // Opens (creating when needed) the database at databasePath and its three tables for
  // mainTable. A model column missing from the source's field descriptors throws
  // std::runtime_error "Unknown column name".
  explicit ClassifiedEventsInJetDB(const Options& options);
  ClassifiedEventsInJetDB(const ClassifiedEventsInJetDB&) = delete;
  ClassifiedEventsInJetDB& operator=(const ClassifiedEventsInJetDB&) = delete;
  // Writes what was added, commits and closes; never throws (a failure of that writing is
  // lost: call finish() first to see it).
  ~ClassifiedEventsInJetDB() override;

  // Writes one main row (and sequence rows for rows 2, 3, ...) and one aspects row.
  void add(const EventAccessor& event, float membership, const TopmostResult* verdict,
           const EventCoordinates& coordinates, const float* impacts) override;
  // flush(): every event added written and committed, or the writing's failure raised.
  void finish() override;
  // The rows of an event built on any thread, then handed on as add() hands them on.
  std::unique_ptr<PreparedEvent> newPrepared() const override;
  void prepare(const EventAccessor& event, float membership, const TopmostResult* verdict,
               const EventCoordinates& coordinates, const float* impacts, PreparedEvent& out) const override;
  void addPrepared(PreparedEvent& prepared) override;

  // Adds a main row for an event written from outside: the named columns from the source's
  // current row (NULL values skipped), the token values as orvane_TokenizedData,
  // orvane_SequenceLength 1. Returns its orvane_EventID. Membership, verdict and coordinates
  // stay NULL. On failure (an unknown column, a source error) nothing of the row is kept.
  std::int32_t startNewSequence(DataSource& source, const std::vector<std::wstring>& columnNames,
                                const float* tokenValues, std::int32_t tokenCount);

  // Waits until every event added is written and commits it, so that other connections see it.
  void flush();
  // Drops everything written since the last flush() (through the store or its connection: what
  // an analysis cut short by a stop or a failure wrote), also when SQLite has already rolled the
  // transaction back itself (an interrupted write ends the whole transaction), and goes on in a
  // new transaction. A failure of the rollback raises ComError.
  void discardUncommitted();

  const std::wstring& mainTableName() const noexcept { return mainTable; }
  // The CPU time of the thread that inserts the rows, up to the last batch it wrote.
  double writingCpuSeconds() const noexcept;
  // The CPU time of the threads that build the rows in memory first, up to their last batch; 0
  // when the store writes straight into the file.
  double stagingCpuSeconds() const noexcept;

  bool omitRows;

 private:
  // An unfinished file's written pages, settled after each commit. Its descriptor is closed
  // after the connection (members go in reverse order): closing a descriptor of a file drops
  // every lock this process holds on it, SQLite's own included.
  std::unique_ptr<StreamedFilePages> writtenPages_;

 public:
  ComPtr<ado::Connection> connection;
  ComPtr<ado::Recordset> mainRecordset;
  ComPtr<ado::Recordset> seqRecordset;
  ComPtr<ado::Recordset> aspectsRecordset;
  std::wstring mainTable;
  std::wstring seqTable;
  std::wstring aspectsTable;

 private:
  struct TableRows;
  struct PendingEvent;
  struct PendingBatch;
  struct RowCaches;
  struct PreparedRows;
  struct RowTargets;
  struct StagedImage;
  struct Stager;
  // Cancels the records being added unless disarmed: a record left half written would be
  // stored by the next addNew. The recordsets are left alone while events are being written.
  struct PendingRecords {
    ClassifiedEventsInJetDB& store;
    bool recordsets;
    bool armed = true;
    ~PendingRecords();
  };
  // On the writing thread: the rows of a batch of events, in order.
  void writeBatch(PendingBatch& batch);
  // The rows of count events; a failure leaves what writing them one at a time would have left.
  void writeEvents(RowTargets& into, PendingEvent* events, std::size_t count);
  // The rows of count events, each table's by one append.
  void insertRows(RowTargets& into, PendingEvent* events, std::size_t count);
  // Where staged writing's image, or its image and transaction, end.
  enum class Cut { None, Image, Transaction };
  // Hands the batch being filled on, and with it what cut ends.
  void handInBatch(Cut cut = Cut::None);
  // Staged writing (classified_events_staging.cpp).
  void startStaging();
  void handInStaged(Cut cut);
  void drainStaged();
  // Ends the writing threads, having written what was handed in.
  void stopWriting() noexcept;
  void startImage();
  void stageBatch(Stager& stager, PendingBatch& batch);
  void copyImage(StagedImage& staged);
  void copyEvents(std::size_t slot, const StagedImage& staged);
  std::unique_ptr<PendingBatch> spareBatch();
  // Hands in what is being filled and waits until all is written.
  void drain();
  void createTables(const std::vector<std::wstring>& modelTypes);
  void execute(const std::wstring& sql);
  void begin();
  void commit();
  // Waits until every event added is written and builds the aspects index if it is due.
  void drainAndIndex();
  // Turns an event (of at least one row) into its rows. Reads only what the construction
  // fixed and writes only out and caches, so it runs on any thread.
  void buildRows(const EventAccessor& event, float membership, const TopmostResult* verdict,
                 const EventCoordinates& coordinates, const float* impacts, PendingEvent& out,
                 RowCaches& caches) const;
  void writeRow(const TableRows& table, ado::RowCells& out, const EventAccessor& event, std::int32_t row,
                float membership, const TopmostResult* verdict, const EventCoordinates& coordinates,
                RowCaches& caches) const;
  // The place of the next event in the batch being filled, and counting it in once filled.
  PendingEvent& nextPending();
  void pendingFilled();
  // The orvane_EventID of the main row with that row key.
  std::int32_t eventIdOf(const Variant& rowKey);

  const ModelColumns* columns_;
  std::vector<std::wstring> rawNames_;
  std::vector<std::wstring> rawTypes_;
  // Events are written through these (statements prepared once, values bound in place); the
  // recordsets serve startNewSequence.
  std::unique_ptr<TableRows> mainRows_, seqRows_;
  std::unique_ptr<ado::RowAppender> aspectsRows_;
  // The batch being filled; then the queue to the writing thread, stopped before the rows are.
  std::unique_ptr<PendingBatch> filling_;
  std::unique_ptr<WriteBehindQueue<std::unique_ptr<PendingBatch>>> writer_;
  bool eventIdIsRowKey_ = true;
  bool eventIdsInOrder_ = false;  // the identity is an AUTOINCREMENT row key
  std::unique_ptr<RowTargets> fileTargets_;  // the writing thread's
  // Staged writing: the threads that build, the writing thread that copies their transactions
  // (handed in the order of the events, each waited for until built), the transaction being
  // filled, and the identity of the next event handed on (read from the file while nothing is
  // being written, when not known).
  std::vector<std::unique_ptr<Stager>> stagers_;
  std::unique_ptr<WriteBehindQueue<std::shared_ptr<StagedImage>>> copier_;
  std::unique_ptr<ado::StagedRowsCopier> stagedRows_;
  std::shared_ptr<StagedImage> openImage_;
  bool imageStarted_ = false;
  std::size_t imageNumber_ = 0;
  std::int32_t imageEvents_ = 0;
  std::int32_t transactionEvents_ = 0;  // handed on since staged writing last ended a transaction
  std::size_t slotsUsed_ = 0;           // the writing thread's, in the file's open transaction
  std::int64_t nextEventId_ = 0;
  bool idsKnown_ = false;
  std::unique_ptr<RowCaches> caches_;  // add()'s
  // The writing thread's while events wait; the caller's once they are written.
  bool inTransaction_ = false;
  std::int32_t uncommitted_ = 0;
  // The aspects table lacks its index until the first flush() builds it.
  bool aspectsIndexDue_ = false;
};

}  // namespace orvane
