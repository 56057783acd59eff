// The data-source page's drop-down lists (SQL Servers, their databases, the tables of a
// database or file) and its trusted-address popups.
#include "console/pages/data_source/data_source_controller.h"
#include "console/pages/data_source/data_source_items.h"
#include "console/pages/data_source/data_source_kinds.h"
#include "console/pages/common/module_strings.h"
#include "console/pages/data_source/interfaces_edit_dialog.h"
#include "console/pages/data_source/table_discovery.h"
#include "console/pages/common/page_items.h"
#include "console/pages/common/property_access.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/variant_arrays.h"

namespace orvane {
namespace {

// The SQL Server connection of the page, refused without an account name for a specific logon.
std::shared_ptr<MsSQLConnString> sqlServerConnection(Dispatch& details) {
  // Throws kStrNeedAccountName before any connection is tried when the logon is not integrated and
  // no login name is given. The static cast treats the page's SqlServer connection as a
  // MsSQLConnString.
  auto connection = std::static_pointer_cast<MsSQLConnString>(connectionFromPage(details, SourceKind::SqlServer));
  if (!connection->integratedSecurity && connection->login.empty()) throwResourceError(kStrNeedAccountName);
  return connection;
}

// Throws the given refusal text when the details item with that id holds empty text, so a table
// list is never asked for before its file or server is filled in.
void requireText(Dispatch& details, std::int32_t id, std::uint32_t refusal) {
  if (PropCategoryRef(ComPtr<Dispatch>(&details))[id].getText().empty()) throwResourceError(refusal);
}

// Puts the "choose a table" text at position 0, so the real table names start at position 1.
std::vector<std::wstring> withPlaceholder(std::vector<std::wstring> names) {
  names.insert(names.begin(), pageText(kStrChooseTable));
  return names;
}

}  // namespace

// Builds the table drop-down of a database kind by checking the item that kind needs, listing the
// tables over the page's connection and putting the placeholder first. Any other id gives an empty
// list. Access is the only kind whose listing also drops tables of type "ACCESS TABLE".
std::vector<std::wstring> DataSourceController::tableChoices(Dispatch& details, std::int32_t id) {
  switch (id) {
    case kItemSqlTable: {
      auto connection = sqlServerConnection(details);
      // While the database item still shows its "pick a database" text, no catalog is chosen, so
      // the user is told to choose one before tables are listed.
      if (connection->initialCatalog == pageText(kStrPickDatabase)) throwResourceError(kStrSelectDatabaseFirst);
      return withPlaceholder(listTables(*connection, false));
    }
    case kItemAccessTable:
      requireText(details, kItemAccessFile, kStrNeedMdbPath);
      return withPlaceholder(listTables(*connectionFromPage(details, SourceKind::Access), true));
    case kItemOracleTable:
      requireText(details, kItemOracleDatabase, kStrNeedOracleServer);
      return withPlaceholder(listTables(*connectionFromPage(details, SourceKind::Oracle), false));
    case kItemMySqlTable:
      requireText(details, kItemMySqlServer, kStrNeedMySqlServer);
      return withPlaceholder(listTables(*connectionFromPage(details, SourceKind::MySql), false));
    default:
      return {};
  }
}

// Lists SQL Server databases or tables and sets select to the position of the item's current text
// in that list, or -1. For the database item the catalog is cleared first, so the listing
// connection opens without naming a database.
std::vector<std::wstring> DataSourceController::sqlServerChoices(Dispatch& details, std::int32_t id,
                                                                 std::int32_t& select) {
  select = -1;
  const PropCategoryRef items{ComPtr<Dispatch>(&details)};
  const std::wstring current = items[id].getText();
  const std::uint32_t placeholderId = id == kItemSqlDatabase ? kStrPickDatabase : kStrChooseTable;
  const std::wstring placeholder = pageText(placeholderId);
  std::vector<std::wstring> names;
  if (id == kItemSqlDatabase) {
    auto connection = sqlServerConnection(details);
    connection->initialCatalog.clear();
    names = listSqlServerDatabases(*connection);
  } else {
    names = tableChoices(details, id);
  }
  // Example: current text "Sales" with names {"master","sales"} has no exact match, so the
  // case-insensitive one gives select 1. For the table item the placeholder from tableChoices
  // already sits at 0 and counts in the position.
  if (!equalNoCase(current, placeholder)) {
    select = indexOfStoredName(names, current);
  } else if (id == kItemSqlDatabase && items[id].getInteger() == 0) {
    names.insert(names.begin(), placeholder);
  }
  return names;
}

// Answers a drop-down's request for its list. The server item gets the names from the settings
// file; the SQL database and table items also get their current entry selected through "value";
// other items get their kind's table list. An empty name list is answered with an empty Variant.
Variant DataSourceController::OnDropdownRequest(const ComPtr<Dispatch>& item) {
  const std::int32_t id = uniqueIdOf(*item);
  if (id == kItemSqlServer) {
    const std::vector<std::wstring> servers = listSqlServers();
    // Without servers the answer is an empty list, not no answer: the control then empties its
    // list, so "(Default)" is not left there to be picked.
    if (servers.empty()) return Variant::fromArray(SafeArray::vector(0, VT_BSTR));
    return makeBstrArray(servers);
  }
  ComPtr<Dispatch> details = parentCategory(*item);
  std::vector<std::wstring> names;
  if (id == kItemSqlDatabase || id == kItemSqlTable) {
    std::int32_t select = -1;
    names = sqlServerChoices(*details, id, select);
    // The position is written to the item's "value" before the list goes back, and only when a
    // match was found.
    if (select >= 0) putProperty(*item, L"value", Variant(select));
  } else {
    names = tableChoices(*details, id);
  }
  return names.empty() ? Variant() : makeVariantArrayFromStrings(names);
}

// Only a trusted-addresses popup opens the address dialog; any other id leaves out equal to in.
// Afterwards out shows the checker's trusted list whether or not the dialog changed it.
void DataSourceController::onClick(std::wstring& out, const std::wstring& in, std::int32_t propertyId) {
  out = in;
  const DetailsItem* item = findDetailsItem(propertyId);
  if (!item || item->role != ItemRole::Trusted) return;
  // The address lists are the family's, whichever report the page belongs to.
  std::wstring title;
  // The title is the trusted text of the log format owning the clicked item; with no match it
  // stays empty and the dialog uses its default name.
  for (const FirewallLogFormat& format : firewallLogFormats())
    if (format.page.trustedItem == propertyId) title = pageText(format.page.trustedText);
  // A null report makes the dialog read names from the training source; the family's address lists
  // are saved only when editInterfaces reports a change.
  if (editInterfaces(interfaceChecker_, family_.configuration(), nullptr, listWindow(), title))
    family_.configuration().saveAddressLists(interfaceChecker_);
  out = addressListText(interfaceChecker_.trusted);
}

}  // namespace orvane
