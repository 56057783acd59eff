#include "console/pages/data_source/data_source_items.h"

#include <algorithm>

namespace orvane {
namespace {

using enum ItemForm;
using enum ItemRole;

constexpr DetailsItem kTableKindItems[] = {
    {kItemSqlServer, kChoice, SourceKind::kSqlServer, kDetail},
    {kItemSqlLogon, kBool, SourceKind::kSqlServer, kDetail},
    {kItemSqlUser, kString, SourceKind::kSqlServer, kAccount},
    {kItemSqlPassword, kSecret, SourceKind::kSqlServer, kAccount},
    {kItemSqlDatabase, kChoice, SourceKind::kSqlServer, kDetail},
    {kItemSqlTable, kChoice, SourceKind::kSqlServer, kTable},
    {kItemAccessFile, kPath, SourceKind::kAccess, kFile},
    {kItemAccessUser, kString, SourceKind::kAccess, kDetail},
    {kItemAccessPassword, kSecret, SourceKind::kAccess, kDetail},
    {kItemAccessTable, kChoice, SourceKind::kAccess, kTable},
    {kItemOracleDatabase, kString, SourceKind::kOracle, kDetail},
    {kItemOracleUser, kString, SourceKind::kOracle, kDetail},
    {kItemOraclePassword, kSecret, SourceKind::kOracle, kDetail},
    {kItemOracleTable, kChoice, SourceKind::kOracle, kTable},
    {kItemMySqlServer, kString, SourceKind::kMySql, kDetail},
    {kItemMySqlUser, kString, SourceKind::kMySql, kDetail},
    {kItemMySqlPassword, kSecret, SourceKind::kMySql, kDetail},
    {kItemMySqlDatabase, kString, SourceKind::kMySql, kDetail},
    {kItemMySqlTable, kChoice, SourceKind::kMySql, kTable},
    {kItemCsvFile, kPath, SourceKind::kCsv, kFile},
    {kItemCsvHeader, kBool, SourceKind::kCsv, kDetail},
    {kItemW3CFile, kPath, SourceKind::kW3C, kFile},
    {kItemW3CHeader, kBool, SourceKind::kW3C, kDetail},
};

std::vector<DetailsItem> allDetailsItems() {
  std::vector<DetailsItem> items(std::begin(kTableKindItems), std::end(kTableKindItems));
  for (const FirewallLogFormat& format : firewallLogFormats()) {
    const SourceKind kind = logKindOfFormat(format);
    items.push_back({format.page.fileItem, kPath, kind, kFile});
    items.push_back({format.page.namesItem, kPopup, kind, kNames});
    items.push_back({format.page.trustedItem, kPopup, kind, kTrusted});
  }
  std::sort(items.begin(), items.end(), [](const DetailsItem& a, const DetailsItem& b) { return a.id < b.id; });
  return items;
}

}  // namespace

const std::vector<DetailsItem>& detailsItems() {
  static const std::vector<DetailsItem> items = allDetailsItems();
  return items;
}

const DetailsItem* findDetailsItem(std::int32_t id) {
  for (const DetailsItem& item : detailsItems())
    if (item.id == id) return &item;
  return nullptr;
}

std::int32_t tableItemOfKind(SourceKind kind) {
  for (const DetailsItem& item : detailsItems())
    if (item.kind == kind && item.role == ItemRole::kTable) return item.id;
  return 0;
}

}  // namespace orvane
