#include "analysis/datasource/source_factory.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "analysis/datasource/filtered_data_source.h"
#include "analysis/datasource/firewall_log_formats.h"
#include "analysis/datasource/leading_columns_source.h"
#include "analysis/datasource/stl_based_data_source.h"
#include "analysis/datasource/value_dictionary.h"
#include "analysis/filter/filter_column_names.h"
#include "platform/ado/ado_types.h"
#include "platform/ado/connection.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/interruption.h"
#include "platform/oleaut/text_case.h"

namespace orvane {

namespace {

bool isLog(const DataSourceDescription& d) {
  return (d.variety == kSourceDatabase && findLogFormatOfTable(d.formatVariety)) ||
         findLogFormatOfSource(d.variety);
}

const AdoConnectionString& connectionOf(const DataSourceDescription& d) {
  if (!d.connection) throw std::invalid_argument("A database source needs a connection");
  return *d.connection;
}

std::unique_ptr<AdoDbSource> openStatement(const AdoConnectionString& connection, const std::wstring& statement) {
  return std::make_unique<AdoDbSource>(connection.connectionString(), statement, ado::adOpenForwardOnly,
                                       std::wstring(), std::wstring());
}

// Whether table is a text file without columns (empty, blank lines only, a W3C log without a
// #Fields line), which no statement can name a column of. Asked once a statement failed.
bool isTextTableWithoutColumns(const AdoConnectionString& connection, const std::wstring& table) {
  if (connection.kind != kProviderCsv && connection.kind != kProviderW3C) return false;
  try {
    auto session = makeCom<ado::Connection>();
    session->open(connection.connectionString());
    return getTableFields(session, table).size() == 0;
  } catch (const ComError&) {
    return false;  // the statement's own failure says what is wrong
  }
}

// The rows of open(), a statement over table; or, where table is a text file without columns,
// none, with the columns asked for (every column: none), as a file with its header alone gives:
// a run over it finds no data, as over any other empty source.
template <class Open>
auto rowsOrNoneWithoutColumns(const AdoConnectionString& connection, const std::wstring& table,
                              const std::vector<std::wstring>* columns, Open&& open) -> decltype(open()) {
  try {
    return open();
  } catch (const ComError&) {
    if (isInterruption(std::current_exception()) || !isTextTableWithoutColumns(connection, table)) throw;
  }
  FieldDescriptors fields;
  if (columns != nullptr)
    for (const std::wstring& name : *columns) fields.push_back(FieldDescriptor(name, FieldType::forText()));
  return std::make_unique<STLBasedDataSource>(VariantRowSet(), fields);
}

// The rows of a stored log in the order they were written, where its table keeps that order (a
// row number or an identity column; a key, even of one column, says nothing of it): a table
// clustered on its stamps returns the two passes of an autumn night's repeated hour interleaved
// otherwise, and the log's own order is what tells them apart. A table without one comes in the
// order the database gives, and writtenOrder is false.
std::shared_ptr<DataSource> openStoredLog(const AdoConnectionString& connection, const std::wstring& table,
                                          bool& writtenOrder) {
  std::vector<OrderItem> written;
  try {
    auto session = makeCom<ado::Connection>();
    session->open(connection.connectionString());
    if (std::wstring column = session->backend().writtenOrderColumn(table); !column.empty())
      written.push_back({std::move(column), true});
  } catch (const ComError&) {
    // The statement below says what is wrong with the table, in its own words.
    if (isInterruption(std::current_exception())) throw;
  }
  writtenOrder = !written.empty();
  return openStatement(connection, buildSelectStatement(connection, table, nullptr, nullptr, nullptr,
                                                        written.empty() ? nullptr : &written, 0, false));
}

// The interpreted source of a log description (without its filtered source).
std::unique_ptr<DataSource> openLogChain(const DataSourceDescription& d) {
  const std::vector<std::wstring> internal = variantsToStrings(d.interfaceNames.first);
  const std::vector<std::wstring> external = variantsToStrings(d.interfaceNames.second);
  const LogReaderSettings settings{internal, external, d.interfaceChecker, d.columnMapping, nullptr};
  // The clock is stated before a row is read; a stored setting no clock reads as ends the run
  // with the reason before the log is opened.
  DeviceClock clock;
  try {
    clock = DeviceClock::parse(d.deviceClock);
  } catch (const std::invalid_argument& refusal) {
    throw std::runtime_error(refusal.what());
  }
  std::unique_ptr<DataSource> log;
  bool writtenOrder = true;
  if (d.variety == kSourceDatabase) {
    // A log table that is a text file without columns is refused by the backend naming the file
    // and why: no rows without columns would pass for a log, whose reading needs its fields.
    std::shared_ptr<DataSource> table = openStoredLog(connectionOf(d), d.tableOrView, writtenOrder);
    log = logFormatOfTable(d.formatVariety).interpretTable(std::move(table), settings);
  } else {
    log = logFormatOfSource(d.variety).openFile(d.tableOrView, settings);
  }
  log->stateLogClock(clock, writtenOrder);
  return log;
}

SqlFilterSplit splitFor(const AdoConnectionString& connection, const EventFilterClausePtr& filter) {
  if (!filter) return {};
  try {
    return splitFilterForSql(filter, *syntaxForConnectionKind(connection.kind));
  } catch (const std::invalid_argument&) {
    return {filter, nullptr};  // no dialect: the statement is empty and fails to open anyway
  }
}

// The alias under which a select item is fetched when part of the filter runs here: its own
// alias (the asked-for column name) may be the name of a table column that the filter reads.
std::wstring privateItemAlias(std::size_t index) { return L"orvane_item_" + std::to_wstring(index); }

bool containsNoCase(const std::vector<std::wstring>& names, const std::wstring& name) {
  return std::any_of(names.begin(), names.end(), [&](const std::wstring& n) { return equalNoCase(n, name); });
}

// The rows of a plain table whose filter is split: the statement also selects the columns the
// in-memory part reads (select items then come under private aliases, so that the filter reads
// the table's columns as the database would), the rows that pass come out, at most rowLimit of
// them, and the caller sees only the columns it asked for.
std::shared_ptr<DataSource> openWithMemoryFilter(const AdoConnectionString& connection, const std::wstring& table,
                                                 const std::vector<std::wstring>* columns,
                                                 const std::vector<SelectItem>* selectItems,
                                                 const SqlFilterSplit& split, const std::vector<OrderItem>* order,
                                                 std::int32_t rowLimit) {
  if (columns == nullptr || columns->empty()) {
    // Every column is selected, so the filter finds what it reads.
    std::shared_ptr<DataSource> rows = openStatement(
        connection, buildSelectStatement(connection, table, columns, selectItems, split.database, order, 0, false));
    return std::make_shared<FilteredDataSource>(std::move(rows), split.memory, rowLimit);
  }
  const std::vector<std::wstring> read = filterColumnNames(split.memory);
  std::vector<std::wstring> selected;
  std::vector<SelectItem> items;
  std::vector<OrderItem> orderBy = order != nullptr ? *order : std::vector<OrderItem>();
  if (selectItems != nullptr && !selectItems->empty()) {
    std::unique_ptr<AdoProviderSyntax> syntax;
    try {
      syntax = syntaxForConnectionKind(connection.kind);
    } catch (const std::invalid_argument&) {
      return openStatement(connection, std::wstring());  // no dialect: fails to open as before
    }
    for (std::size_t i = 0; i < columns->size() && i < selectItems->size(); ++i) {
      selected.push_back(privateItemAlias(i));
      items.push_back((*selectItems)[i]);
      // ORDER BY a name means the select item of that alias, as in the database.
      for (OrderItem& o : orderBy)
        if (equalNoCase(o.name, (*columns)[i])) o.name = selected.back();
    }
    for (const std::wstring& name : read) {
      selected.push_back(name);
      items.push_back(SelectItem{1, syntax->quoteIdentifier(name)});
    }
  } else {
    selected = *columns;
    for (const std::wstring& name : read)
      if (!containsNoCase(selected, name)) selected.push_back(name);
  }
  std::shared_ptr<DataSource> rows = openStatement(
      connection, buildSelectStatement(connection, table, &selected, items.empty() ? nullptr : &items,
                                       split.database, &orderBy, 0, false));
  auto filtered = std::make_shared<FilteredDataSource>(std::move(rows), split.memory, rowLimit);
  return std::make_shared<LeadingColumnsSource>(std::move(filtered), *columns);
}

}  // namespace

std::wstring buildSelectStatement(const AdoConnectionString& connection, const std::wstring& table,
                                  const std::vector<std::wstring>* columns,
                                  const std::vector<SelectItem>* selectItems, const EventFilterClausePtr& filter,
                                  const std::vector<OrderItem>* order, std::int32_t rowLimit, bool distinct) {
  std::unique_ptr<AdoProviderSyntax> syntax;
  try {
    syntax = syntaxForConnectionKind(connection.kind);
  } catch (const std::invalid_argument&) {
    return std::wstring();
  }
  SelectQuery query;
  query.table = table;
  if (columns != nullptr) query.columns = *columns;
  if (selectItems != nullptr) query.selectItems = *selectItems;
  query.filter = filter;
  query.distinct = distinct;
  query.rowLimit = rowLimit > 0 ? rowLimit : 0;
  if (order != nullptr) query.orderBy = *order;
  return syntax->selectStatement(query);
}

std::unique_ptr<AdoDbSource> openTableSource(const AdoConnectionString& connection, const std::wstring& table,
                                             std::int32_t rowLimit) {
  return openStatement(connection,
                       buildSelectStatement(connection, table, nullptr, nullptr, nullptr, nullptr, rowLimit, false));
}

void getStoredLogFields(const AdoConnectionString& connection, const std::wstring& table,
                        std::int32_t formatVariety, const ColumnMappingData& mapping, IMappingTool* tool,
                        FieldDescriptors& fields) {
  const FirewallLogFormat* format = findLogFormatOfTable(formatVariety);
  if (!format) {
    auto session = makeCom<ado::Connection>();
    session->open(connection.connectionString());
    fields = getTableFields(session, table);
    return;
  }
  const std::vector<std::wstring> noNames;
  const InterfaceChecker::CInterfaceChecker noChecker;
  const LogReaderSettings settings{noNames, noNames, noChecker, mapping, tool};
  std::unique_ptr<DataSource> source =
      format->interpretTable(openTableSource(connection, table, format->rowsForColumns), settings);
  source->fieldDescriptors(fields);
}

FieldDescriptors getDataSourceFields(const DataSourceDescription& description) {
  FieldDescriptors fields;
  if (description.variety == kSourceDatabase) {
    getStoredLogFields(connectionOf(description), description.tableOrView, description.formatVariety,
                       description.columnMapping, nullptr, fields);
  } else if (isLog(description)) {
    openLogChain(description)->fieldDescriptors(fields);
  }
  return fields;
}

std::shared_ptr<DataSource> openDataSource(const DataSourceDescription& description,
                                           const std::vector<std::wstring>* columns,
                                           const std::vector<SelectItem>* selectItems,
                                           const EventFilterClausePtr& filter,
                                           const std::vector<OrderItem>* order, std::int32_t rowLimit) {
  if (isLog(description))
    return std::make_shared<FilteredDataSource>(openLogChain(description), filter, rowLimit);
  if (description.variety != kSourceDatabase) return nullptr;
  const AdoConnectionString& connection = connectionOf(description);
  const SqlFilterSplit split = splitFor(connection, filter);
  return rowsOrNoneWithoutColumns(connection, description.tableOrView, columns, [&]() -> std::shared_ptr<DataSource> {
    if (!split.memory) {
      return openStatement(connection, buildSelectStatement(connection, description.tableOrView, columns, selectItems,
                                                            split.database, order, rowLimit, false));
    }
    // Part of the filter is evaluated here, so the limit counts the rows that pass all of it.
    return openWithMemoryFilter(connection, description.tableOrView, columns, selectItems, split, order, rowLimit);
  });
}

std::shared_ptr<DataSource> distinctRowsInMemory(std::shared_ptr<DataSource> source,
                                                 const std::vector<std::wstring>& names,
                                                 const EventFilterClausePtr& filter,
                                                 const INotificator* notificator) {
  auto filtered = std::make_shared<FilteredDataSource>(std::move(source), filter, 0);
  FieldDescriptors all;
  const FieldDescriptors columns(filtered->fieldDescriptors(all), names);
  std::vector<std::int32_t> indexes;
  for (const std::wstring& name : names) indexes.push_back(all.indexOf(name));
  VariantRowSet rows;
  while (!filtered->atEof()) {
    if (isAborted(notificator)) return nullptr;
    VariantRow row;
    row.reserve(indexes.size());
    for (const std::int32_t index : indexes) row.push_back(filtered->getValueAt(index));
    rows.insert(std::move(row));
    filtered->moveNext(false);
  }
  return std::make_shared<STLBasedDataSource>(std::move(rows), columns);
}

std::shared_ptr<DataSource> openDistinctRows(const DataSourceDescription& description,
                                             const std::vector<std::wstring>& names,
                                             const std::vector<SelectItem>* selectItems,
                                             const EventFilterClausePtr& filter,
                                             const std::vector<OrderItem>* order,
                                             const INotificator* notificator) {
  if (isLog(description)) return distinctRowsInMemory(openLogChain(description), names, filter, notificator);
  if (description.variety != kSourceDatabase) return nullptr;
  const AdoConnectionString& connection = connectionOf(description);
  const SqlFilterSplit split = splitFor(connection, filter);
  return rowsOrNoneWithoutColumns(connection, description.tableOrView, &names, [&]() -> std::shared_ptr<DataSource> {
    if (!split.memory) {
      return openStatement(connection, buildSelectStatement(connection, description.tableOrView, &names, selectItems,
                                                            split.database, order, 0, true));
    }
    // The distinct rows of the names (select items when given), as the database would make them.
    std::shared_ptr<DataSource> rows =
        openWithMemoryFilter(connection, description.tableOrView, &names, selectItems, split, nullptr, 0);
    return distinctRowsInMemory(std::move(rows), names, nullptr, notificator);
  });
}

std::int32_t countDataSourceRows(const DataSourceDescription& description, const std::wstring& countColumn,
                                 const EventFilterClausePtr& filter, const INotificator* notificator) {
  auto clamp = [](std::int64_t rows) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(rows, std::numeric_limits<std::int32_t>::max()));
  };
  if (isLog(description)) {
    const FilteredRowCount count = countFilteredRows(openLogChain(description), filter, notificator);
    return count.stopped ? 0 : clamp(count.rows);
  }
  if (description.variety != kSourceDatabase) return 0;
  const AdoConnectionString& connection = connectionOf(description);
  const SqlFilterSplit split = splitFor(connection, filter);
  // Where the file has no columns, no rows with the column counted.
  const std::vector<std::wstring> countedColumn = {countColumn};
  const auto openRows = [&](const std::wstring& statement) -> std::unique_ptr<DataSource> {
    return rowsOrNoneWithoutColumns(connection, description.tableOrView, &countedColumn,
                                    [&]() -> std::unique_ptr<DataSource> { return openStatement(connection, statement); });
  };
  if (split.memory) {
    std::unique_ptr<DataSource> rows = openRows(
        buildSelectStatement(connection, description.tableOrView, nullptr, nullptr, split.database, nullptr, 0, false));
    EventFilterClausePtr memory = split.memory;
    if (!countColumn.empty()) {
      // count(column) counts the rows whose value is not NULL.
      auto filtered = std::make_shared<FilteredDataSource>(std::move(rows), memory, 0);
      std::int64_t counted = 0;
      const std::int32_t index = columnIndexOf(*filtered, countColumn);
      for (; !filtered->atEof(); filtered->moveNext(false)) {
        if (isAborted(notificator)) return 0;
        if (!filtered->getValueAt(index).deref().isNull()) ++counted;
      }
      return clamp(counted);
    }
    const FilteredRowCount count = countFilteredRows(std::move(rows), memory, notificator);
    return count.stopped ? 0 : clamp(count.rows);
  }
  const std::vector<std::wstring> columns = {L"countValue"};
  const std::vector<SelectItem> items = {SelectItem{2, countColumn}};
  std::shared_ptr<DataSource> source = openRows(buildSelectStatement(connection, description.tableOrView, &columns,
                                                                     &items, split.database, nullptr, 0, false));
  if (source->atEof()) return 0;
  return changeType(source->getValue(L"countValue"), VT_I4).i4();
}

bool isDataSourceAvailable(const DataSourceDescription& description) {
  if (description.variety == kSourceDatabase) {
    try {
      openDataSource(description, nullptr, nullptr, nullptr, nullptr, 1);
      return true;
    } catch (const ComError&) {
      return false;
    }
  }
  if (findLogFormatOfSource(description.variety)) return fileExists(description.tableOrView);
  return false;
}

}  // namespace orvane
