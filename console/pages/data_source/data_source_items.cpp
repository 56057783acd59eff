/*
 * Builds, once, the id-ordered table of the details category's items and answers lookups in it.
 * The fixed rows of the database and file kinds are joined by three rows for each firewall log
 * format (file, names popup, trusted popup), then sorted by id. detailsItems keeps the result in a
 * function-local static, so findDetailsItem and tableItemOfKind scan the same vector on every
 * call.
 */
#include "console/pages/data_source/data_source_items.h"

#include <algorithm>

namespace orvane {
namespace {

using enum ItemForm;
using enum ItemRole;

// Rows of the kinds that are no firewall log; the log formats' rows are added at run time from
// their table, so their ids are not written here.
constexpr DetailsItem kTableKindItems[] = {
    {kItemSqlServer, Choice, SourceKind::SqlServer, Detail},
    {kItemSqlLogon, Bool, SourceKind::SqlServer, Detail},
    {kItemSqlUser, String, SourceKind::SqlServer, Account},
    {kItemSqlPassword, Secret, SourceKind::SqlServer, Account},
    {kItemSqlDatabase, Choice, SourceKind::SqlServer, Detail},
    {kItemSqlTable, Choice, SourceKind::SqlServer, Table},
    {kItemAccessFile, Path, SourceKind::Access, File},
    {kItemAccessUser, String, SourceKind::Access, Detail},
    {kItemAccessPassword, Secret, SourceKind::Access, Detail},
    {kItemAccessTable, Choice, SourceKind::Access, Table},
    {kItemOracleDatabase, String, SourceKind::Oracle, Detail},
    {kItemOracleUser, String, SourceKind::Oracle, Detail},
    {kItemOraclePassword, Secret, SourceKind::Oracle, Detail},
    {kItemOracleTable, Choice, SourceKind::Oracle, Table},
    {kItemMySqlServer, String, SourceKind::MySql, Detail},
    {kItemMySqlUser, String, SourceKind::MySql, Detail},
    {kItemMySqlPassword, Secret, SourceKind::MySql, Detail},
    {kItemMySqlDatabase, String, SourceKind::MySql, Detail},
    {kItemMySqlTable, Choice, SourceKind::MySql, Table},
    {kItemCsvFile, Path, SourceKind::Csv, File},
    {kItemCsvHeader, Bool, SourceKind::Csv, Detail},
    {kItemW3CFile, Path, SourceKind::W3C, File},
    {kItemW3CHeader, Bool, SourceKind::W3C, Detail},
};

std::vector<DetailsItem> allDetailsItems() {
  std::vector<DetailsItem> items(std::begin(kTableKindItems), std::end(kTableKindItems));
  for (const FirewallLogFormat& format : firewallLogFormats()) {
    const SourceKind kind = logKindOfFormat(format);
    items.push_back({format.page.fileItem, Path, kind, File});
    items.push_back({format.page.namesItem, Popup, kind, Names});
    items.push_back({format.page.trustedItem, Popup, kind, Trusted});
  }
  // The log rows are appended after the fixed ones, so this sort is what puts the whole table in
  // id order; rows sharing an id would both stay, and lookups would find the first.
  std::sort(items.begin(), items.end(), [](const DetailsItem& a, const DetailsItem& b) { return a.id < b.id; });
  return items;
}

}  // namespace

const std::vector<DetailsItem>& detailsItems() {
  // Built on the first call; C++ runs this initialization once even when threads call it together,
  // and the reference stays valid for the program's life.
  static const std::vector<DetailsItem> items = allDetailsItems();
  return items;
}

// A linear scan; the pointer returned is into the static vector, so it stays valid.
const DetailsItem* findDetailsItem(std::int32_t id) {
  for (const DetailsItem& item : detailsItems())
    if (item.id == id) return &item;
  return nullptr;
}

// Returns the first Table-role row of that kind. Only SQL Server, Access, Oracle and MySQL have
// one, so Csv, W3C and the log kinds give 0, which is no item's id.
std::int32_t tableItemOfKind(SourceKind kind) {
  for (const DetailsItem& item : detailsItems())
    if (item.kind == kind && item.role == ItemRole::Table) return item.id;
  return 0;
}

}  // namespace orvane
