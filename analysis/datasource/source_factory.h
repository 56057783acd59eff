// The source factory: the one place that turns a DataSourceDescription into readers.
//
//   variety 1, plain table        AdoDbSource on a select statement of the connection's dialect
//   variety 1, formatVariety 1-4  table source -> CiscoPIXDataSource / CheckPointDataSource /
//                                 NetScreenDataSource / IsaDataSource -> FilteredDataSource
//   variety 2                     CiscoPIXDataSource over the syslog file -> FilteredDataSource
//   variety 3, 4, 5               raw source over the file (Check Point, NetScreen, ISA) ->
//                                 interpreted source -> FilteredDataSource
// The file of varieties 2 to 5 and the table of variety 1 are the description's tableOrView.
//
// Filters: for a firewall log (file or table) the filter is evaluated in memory on the
// interpreted rows, where the derived columns (Direction, TrafficType ...) exist. For a plain
// table the filter goes into the statement's WHERE clause; a part the database's dialect cannot
// write exactly (splitFilterForSql) is evaluated in memory instead, and the row limit then
// applies after it, so no row the filter selects is lost to the limit. That part reads the
// table's own columns, as the database would: the statement also selects the columns it reads
// (select items then come under private aliases orvane_item_<n>), and the source hands out
// only the asked-for columns or select items.
//
// Pointers to lists (columns, select items, order) may be null for none; a null filter means
// none; the notificator may be null. Sources come back positioned on their first row.
// Errors of the readers (ComError of the database, the log sources' runtime errors, "Column
// '<name>' is unknown" of a filter) pass to the caller; whatever was built is destroyed. A
// variety outside 1 to 5 gives an empty column list, a null source or a count of 0.
// A table of a text folder whose file has no columns (empty, blank lines only, a W3C log without
// a #Fields line) has no rows: its sources are empty (with the columns asked for) and its count
// is 0, as for a file with its header alone, so that a run over it finds no data.
//
// Stateless; every call builds its own readers on the calling thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/base/notificator.h"
#include "analysis/datasource/ado_connection_string.h"
#include "analysis/datasource/ado_db_source.h"
#include "analysis/datasource/ado_provider_syntax.h"
#include "analysis/datasource/data_source.h"
#include "analysis/datasource/data_source_description.h"
#include "analysis/filter/event_filter_clause.h"

namespace orvane {

// The columns the source of the description delivers (for a log: the interpreted columns,
// derived columns included).
FieldDescriptors getDataSourceFields(const DataSourceDescription& description);

// The columns of a table: for formatVariety 1 to 4 those of the interpreted log source over it
// (the tool, which may be null, is asked when the columns cannot be bound); otherwise the
// table's own columns.
void getStoredLogFields(const AdoConnectionString& connection, const std::wstring& table,
                        std::int32_t formatVariety, const ColumnMappingData& mapping, IMappingTool* tool,
                        FieldDescriptors& fields);

// The source of the description with the rows that pass the filter, at most rowLimit of them
// (0 or below: all). Columns, select items and order apply to plain tables only.
std::shared_ptr<DataSource> openDataSource(const DataSourceDescription& description,
                                           const std::vector<std::wstring>* columns,
                                           const std::vector<SelectItem>* selectItems,
                                           const EventFilterClausePtr& filter,
                                           const std::vector<OrderItem>* order, std::int32_t rowLimit);

// The distinct rows of the named columns under the filter. A log's rows come sorted ascending
// (vector_comparer); a table's in the database's order (sorted only with an order). Null when
// the notificator asked to stop.
std::shared_ptr<DataSource> openDistinctRows(const DataSourceDescription& description,
                                             const std::vector<std::wstring>& names,
                                             const std::vector<SelectItem>* selectItems,
                                             const EventFilterClausePtr& filter,
                                             const std::vector<OrderItem>* order,
                                             const INotificator* notificator);

// The distinct rows of the named columns of source (taken over) under the filter, as an
// in-memory source sorted by vector_comparer. A name that is not a column throws "Column
// '<name>' is unknown" before any row is read. Null when the notificator asked to stop.
std::shared_ptr<DataSource> distinctRowsInMemory(std::shared_ptr<DataSource> source,
                                                 const std::vector<std::wstring>& names,
                                                 const EventFilterClausePtr& filter,
                                                 const INotificator* notificator);

// The number of rows under the filter (countColumn: count of that column's values; "" all
// rows). 0 when stopped; counts beyond the 32-bit range give 2147483647.
std::int32_t countDataSourceRows(const DataSourceDescription& description, const std::wstring& countColumn,
                                 const EventFilterClausePtr& filter, const INotificator* notificator);

// Variety 1: whether one row can be selected (database errors give false, other errors pass);
// varieties 2 to 5: whether the log file exists; otherwise false.
bool isDataSourceAvailable(const DataSourceDescription& description);

// The select statement of the connection's dialect; "" for a kind without one. A filter the
// dialect cannot write throws SqlFilterNotExpressible.
std::wstring buildSelectStatement(const AdoConnectionString& connection, const std::wstring& table,
                                  const std::vector<std::wstring>* columns,
                                  const std::vector<SelectItem>* selectItems, const EventFilterClausePtr& filter,
                                  const std::vector<OrderItem>* order, std::int32_t rowLimit, bool distinct);

// All columns of the table (at most rowLimit rows when above 0), forward-only.
std::unique_ptr<AdoDbSource> openTableSource(const AdoConnectionString& connection, const std::wstring& table,
                                             std::int32_t rowLimit);

}  // namespace orvane
