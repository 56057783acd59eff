// The items of the data-source page: their unique ids, and one table of the details category's
// items telling for each its form, the kind of source whose details it holds and its part there.
// The changes, the drop-down lists and the popups find their items through this table.
//
// Ids (the categories: 1 purpose (hidden), 1 type, 2 details): 1 purpose, 2 kind; SQL Server
// 3 server, 4 logon, 5 user, 6 password, 7 database, 8 table; Access 9 file, 10 user,
// 11 password, 12 table; Oracle 13 database, 14 user, 15 password, 16 table; MySQL 17 server,
// 18 user, 19 password, 20 database, 21 table; CSV 22 file, 23 header; the firewall logs'
// items, each format's three named by its row in the formats' table (Cisco 24 file, 25 names,
// 26 trusted; Check Point 27 to 29; NetScreen 30 to 32; ISA Server 33 to 35); W3C 36 file,
// 37 header; 38 the clock a firewall log's device keeps, shared by the log kinds (and by every
// kind of a family whose log is kept in a table), so not in the details table. Every id stays below 64: the "Baseline Settings" page, which shares its list with
// this one, routes the ids below 64 here and numbers its own items from 64 up.
#pragma once

#include <cstdint>
#include <vector>

#include "console/pages/data_source/data_source_kinds.h"

namespace orvane {

enum DataSourceItem : std::int32_t {
  kItemPurpose = 1,
  kItemKind = 2,
  kItemSqlServer = 3,
  kItemSqlLogon = 4,
  kItemSqlUser = 5,
  kItemSqlPassword = 6,
  kItemSqlDatabase = 7,
  kItemSqlTable = 8,
  kItemAccessFile = 9,
  kItemAccessUser = 10,
  kItemAccessPassword = 11,
  kItemAccessTable = 12,
  kItemOracleDatabase = 13,
  kItemOracleUser = 14,
  kItemOraclePassword = 15,
  kItemOracleTable = 16,
  kItemMySqlServer = 17,
  kItemMySqlUser = 18,
  kItemMySqlPassword = 19,
  kItemMySqlDatabase = 20,
  kItemMySqlTable = 21,
  kItemCsvFile = 22,
  kItemCsvHeader = 23,
  kItemW3CFile = 36,
  kItemW3CHeader = 37,
  kItemDeviceClock = 38,
};

inline constexpr std::int32_t kPurposeCategoryId = 1;
inline constexpr std::int32_t kTypeCategoryId = 1;
inline constexpr std::int32_t kDetailsCategoryId = 2;

// How the list finds an item (its find... method), and so how it is switched on and off.
enum class ItemForm { Choice, Bool, String, Secret, Path, Popup };

// What an item is to its kind of source.
enum class ItemRole {
  Detail,   // shown with its kind
  Account,  // shown with its kind when the logon names a specific user
  Table,    // the table choice of a database kind
  File,     // the file of a kind read from one
  Names,    // a log's interface-names popup: never shown
  Trusted,  // a log's trusted-addresses popup: shown on the baseline page of a family whose log is in a table
};

struct DetailsItem {
  std::int32_t id;
  ItemForm form;
  SourceKind kind;
  ItemRole role;
};

// Every item of the details category, in id order.
const std::vector<DetailsItem>& detailsItems();
// The item with that id; null for an id no details item has.
const DetailsItem* findDetailsItem(std::int32_t id);
// The table choice of a database kind; 0 for any other kind.
std::int32_t tableItemOfKind(SourceKind kind);

}  // namespace orvane
