/*
 * Replaces a results database's main table by its distinct events. One column list is built from
 * the model columns, membership and the fixed result columns, and it serves as both the select
 * list and the group by. Each group is written into a new, uniquely named table with its row count
 * and smallest event id. Then the main table is dropped, the new table is renamed to the old name
 * and indexed. Everything runs on one Jet connection inside one Transaction, and the stop flag is
 * read after each statement.
 */
#include "analysis/runs/distinct_events_summary.h"

#include "analysis/base/diagnostic_log.h"
#include "analysis/base/guid_string.h"
#include "analysis/base/model_columns.h"
#include "analysis/datasource/ado_db_source.h"
#include "analysis/runs/cluster_classification.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"

namespace orvane {

namespace {

namespace rc = resultColumns;

std::wstring bracketed(const std::wstring& name) { return L"[" + name + L"]"; }

// The grouped columns: the model's, the membership and the results that make events equal.
std::wstring groupedColumns(const ModelColumns& columns) {
  std::wstring list;
  for (const ColumnDefinition& column : columns) {
    if (!list.empty()) list += L",";
    list += bracketed(checkResultTableName(column.name));
  }
  // Membership is grouped as well, so rows with equal values but different memberships stay
  // separate events.
  list += L",";
  list += rc::kMembership;
  for (const wchar_t* result : {rc::kTopmostVariety, rc::kTopmostSummary, rc::kTokenizedData, rc::kCompiledData,
                                rc::kClassifiedByAgent, rc::kChartX, rc::kChartY, rc::kChartZ, rc::kPolarX,
                                rc::kPolarY, rc::kPolarZ, rc::kImpacts}) {
    list += L",";
    list += result;
  }
  return list;
}

// Rolls back what a statement sequence left open when it ends early.
class Transaction {
 public:
  // Begins the transaction as soon as it is built. The destructor rolls back unless commit ran, so
  // any early return or exception after this point undoes the create, the drop and the rename.
  explicit Transaction(ComPtr<ado::Connection> connection) : connection_(std::move(connection)) {
    connection_->execute(L"BEGIN TRANSACTION");
  }
  ~Transaction() {
    if (open_) {
      try {
        connection_->execute(L"ROLLBACK TRANSACTION");
      } catch (...) {
        // Closing the connection discards the transaction as well.
      }
    }
  }
  void commit() {
    // open_ is cleared only after COMMIT succeeds; if COMMIT throws, the destructor still attempts
    // a rollback.
    connection_->execute(L"COMMIT TRANSACTION");
    open_ = false;
  }

 private:
  ComPtr<ado::Connection> connection_;
  bool open_ = true;
};

}  // namespace

bool summarizeDistinctEvents(const std::wstring& databasePath, const std::wstring& mainTable,
                             const ModelColumns& columns, std::int32_t maxEvents, const INotificator* stop) {
  checkResultTableName(mainTable);
  // The same list is used for select and group by, so every selected column is a grouped one.
  const std::wstring list = groupedColumns(columns);
  // A fresh GUID in the name keeps the temporary table from clashing with an existing one.
  const std::wstring temporary = L"tmp" + createGuidString(kGuidWithoutBraces);
  // count(*) gives the rows each distinct event stands for, and min picks the lowest event id
  // among them. Ascending membership order puts the lowest memberships first, so the limit keeps
  // those.
  std::wstring select = L"select distinct " + list + L",count(*) as " + kDistinctCounterColumn + L", min(" +
                        rc::kEventId + L") as " + rc::kEventId + L"\nfrom " + bracketed(mainTable) +
                        L"\ngroup by " + list + L"\norder by membership";
  // maxEvents of 0 or less adds no limit.
  if (maxEvents > 0) select += L"\nlimit " + std::to_wstring(maxEvents);

  auto connection = makeCom<ado::Connection>();
  connection->open(ado::makeJetConnectionString(databasePath));
  // Logs the statement, runs it and answers whether work may go on. A false makes the caller
  // return with the transaction still open, for the destructor to roll back.
  auto execute = [&](const std::wstring& sql) {
    debugLogChars(sql.size(), sql.data());
    connection->execute(sql);
    return !isAborted(stop);
  };
  Transaction transaction(connection);
  if (!execute(L"CREATE TABLE " + bracketed(temporary) + L" AS " + select)) return false;
  if (!execute(L"DROP TABLE " + bracketed(mainTable))) return false;
  // renameTable does not go through execute, so the stop flag is read separately after it.
  renameTable(connection, temporary, mainTable);
  if (isAborted(stop)) return false;
  if (!execute(L"CREATE INDEX " + bracketed(L"idx_" + mainTable) + L" ON " + bracketed(mainTable) + L" (" +
               rc::kEventId + L")"))
    return false;
  transaction.commit();
  return true;
}

}  // namespace orvane
