/*
 * Names a source's input in short text: the file path for the four log varieties, otherwise the
 * table with the file, catalog or server its connection kind gives.
 */
#include "analysis/datasource/data_source_text.h"

#include <stdexcept>

#include "analysis/datasource/ado_connection_string.h"

namespace orvane {

namespace {

// " of <what>" when what is set.
std::wstring of(const std::wstring& what) { return what.empty() ? std::wstring() : L" of " + what; }
std::wstring on(const std::wstring& server) { return server.empty() ? std::wstring() : L" on " + server; }

}  // namespace

std::wstring dataSourceText(const DataSourceDescription& description) {
  if (description.variety >= kSourceCiscoPix && description.variety <= kSourceIsaServer) return description.tableOrView;
  // Any other variety, or a database source without a table, gives an empty text.
  if (description.variety != kSourceDatabase || description.tableOrView.empty()) return {};
  const std::wstring table = L"table " + description.tableOrView;
  const AdoConnectionString* connection = description.connection.get();
  // A text connection names the table's own file; when that throws runtime_error, the plain table
  // text stands.
  if (const auto* text = dynamic_cast<const TextConnString*>(connection)) {
    try {
      return text->tableFilePath(description.tableOrView);
    } catch (const std::runtime_error&) {
      return table;  // a table name that names no file of the folder: said as it is stored
    }
  }
  if (const auto* access = dynamic_cast<const MsAccessConnString*>(connection)) return table + of(access->filePath);
  // With catalog Sales and server db1 this gives "table T of Sales on db1"; of and on drop empty
  // parts.
  if (const auto* sql = dynamic_cast<const MsSQLConnString*>(connection))
    return table + of(sql->initialCatalog) + on(sql->server);
  if (const auto* mysql = dynamic_cast<const MySQLConnString*>(connection))
    return table + of(mysql->database) + on(mysql->server);
  if (const auto* oracle = dynamic_cast<const OracleConnString*>(connection)) return table + on(oracle->server);
  return table;
}

}  // namespace orvane
