// How the data-source page is built from the stored source: its three categories, and the
// details of each family of kinds (database, text file, firewall log) by a builder of its own,
// each item with the stored value when the stored source is of its kind.
#include <algorithm>

#include "analysis/datasource/device_clock.h"
#include "console/pages/data_source/data_source_controller.h"
#include "console/pages/data_source/data_source_items.h"
#include "console/pages/data_source/data_source_kinds.h"
#include "console/pages/common/module_strings.h"
#include "console/pages/data_source/table_discovery.h"
#include "console/pages/common/page_items.h"
#include "console/pages/common/property_access.h"
#include "platform/com/call_by_name.h"

namespace orvane {
namespace {

constexpr const wchar_t* kEditButton = L"Edit";

// The items of a text-file kind and their texts.
struct TextFileItems {
  SourceKind kind;
  std::int32_t fileItem, headerItem;
  std::uint32_t pathText, filtersText, headerText;
};
constexpr TextFileItems kTextFileItems[] = {
    {SourceKind::Csv, kItemCsvFile, kItemCsvHeader, kStrCsvPath, kStrCsvFilters, kStrCsvHeaderRow},
    {SourceKind::W3C, kItemW3CFile, kItemW3CHeader, kStrW3CPath, kStrW3CFilters, kStrW3CHeaderRow},
};

// The stored connection when the stored source is a table of that connection's kind.
template <class Connection>
const Connection* storedAs(const DataSourceDescription* stored) {
  if (!stored || stored->variety != kSourceDatabase) return nullptr;
  return dynamic_cast<const Connection*>(stored->connection.get());
}

// The one choice of a table item: the stored table when the connection is stored.
std::vector<std::wstring> storedTableChoice(const AdoConnectionString* connection,
                                            const DataSourceDescription* stored) {
  return {connection && !stored->tableOrView.empty() ? stored->tableOrView : pageText(kStrChooseTable)};
}

// The user name and password items of a kind whose connection holds a login.
template <class Connection>
void addAccountItems(Dispatch& details, std::int32_t userId, std::int32_t passwordId, const Connection* connection) {
  addStringItem(details, userId, pageText(kStrUserName), connection ? connection->login : L"");
  addSecretItem(details, passwordId, pageText(kStrUserPassword), connection ? connection->password : L"");
}

// The table choice of a stored Access database lists its tables, the stored one selected.
void addAccessTableItem(Dispatch& details, const MsAccessConnString* access, const DataSourceDescription* stored) {
  std::vector<std::wstring> tables{pageText(kStrChooseTable)};
  std::int32_t selected = 0;
  if (access) {
    try {
      for (const std::wstring& table : listTables(*access, true)) {
        if (table == stored->tableOrView) selected = static_cast<std::int32_t>(tables.size());
        tables.push_back(table);
      }
    } catch (const ComError&) {
      // A database that cannot be opened is reported once, by the availability check of the build.
    }
  }
  addChoiceItem(details, kItemAccessTable, pageText(kStrTableOrView), tables, selected);
}

void enableItem(Dispatch& details, const DetailsItem& item, bool enable) {
  switch (item.form) {
    case ItemForm::Choice:
      return enableChoiceProperty(details, item.id, enable);
    case ItemForm::Bool:
      return enableBoolProperty(details, item.id, enable);
    case ItemForm::String:
    case ItemForm::Secret:
      return enableStringProperty(details, item.id, enable);
    case ItemForm::Path:
      return enablePathProperty(details, item.id, enable);
    case ItemForm::Popup:
      return enablePopupEditProperty(details, item.id, enable);
  }
}

}  // namespace

void DataSourceController::BuildPage(Dispatch& categories) {
  DataSourceDescription stored;
  const bool found = loadStoredSource(stored);
  storedLogFormat_ = stored.familyVariety;
  columnMapping_ = stored.columnMapping;
  interfaceChecker_ = stored.interfaceChecker;
  acceptedValues_.clear();

  ComPtr<Dispatch> purpose = addCategory(categories, kPurposeCategoryId, pageText(kStrPurposeCategory));
  addChoiceItem(*purpose, kItemPurpose, pageText(kStrPurposeItem), purposeChoices(), forTraining_ ? 2 : 1);
  putProperty(*purpose, L"Visible", Variant::fromBool(purposeVisible_));

  const SourceKind kind = sourceKindOf(found, stored);
  ComPtr<Dispatch> type = addCategory(categories, kTypeCategoryId, pageText(kStrTypeCategory));
  addChoiceItem(*type, kItemKind, pageText(kStrDataLocatedIn), sourceKindChoices(storedLogFormat_),
                choiceOfSourceKind(kind, storedLogFormat_));

  // The items go in in id order, in which the list shows them: CSV's come before the logs' and
  // W3C's after.
  ComPtr<Dispatch> details = addCategory(categories, kDetailsCategoryId, pageText(kStrDetailsCategory));
  const DataSourceDescription* source = found ? &stored : nullptr;
  addDatabaseItems(*details, source);
  addTextFileItems(*details, SourceKind::Csv, source);
  addFirewallLogItems(*details, source);
  addTextFileItems(*details, SourceKind::W3C, source);
  addDeviceClockItem(*details, source);
  showItemsOfKind(*details, kind);
  for (const DetailsItem& item : detailsItems())
    if (item.role == ItemRole::Table || item.role == ItemRole::File)
      acceptedValues_[item.id] = PropCategoryRef(details)[item.id].getText();

  if (found) showStoredStructure(stored);
  loadModelColumnTypes();
}

void DataSourceController::addDatabaseItems(Dispatch& d, const DataSourceDescription* stored) {
  const auto* sql = storedAs<MsSQLConnString>(stored);
  addChoiceItem(d, kItemSqlServer, pageText(kStrSqlServerName),
                {sql && !sql->server.empty() ? sql->server : pageText(kStrDefaultServer)}, 0);
  addBoolItem(d, kItemSqlLogon, pageText(kStrHowToLogon), sql && !sql->integratedSecurity, pageText(kStrSpecificUser));
  addAccountItems(d, kItemSqlUser, kItemSqlPassword, sql);
  addChoiceItem(d, kItemSqlDatabase, pageText(kStrSqlDatabaseName),
                {sql && !sql->initialCatalog.empty() ? sql->initialCatalog : pageText(kStrPickDatabase)}, 0);
  addChoiceItem(d, kItemSqlTable, pageText(kStrTableOrView), storedTableChoice(sql, stored), 0);

  const auto* access = storedAs<MsAccessConnString>(stored);
  addFileItem(d, kItemAccessFile, pageText(kStrDatabaseFilePath), access ? access->filePath : L"",
              pageText(kStrAccessFilters));
  addAccountItems(d, kItemAccessUser, kItemAccessPassword, access);
  addAccessTableItem(d, access, stored);

  const auto* oracle = storedAs<OracleConnString>(stored);
  addStringItem(d, kItemOracleDatabase, pageText(kStrOracleDatabaseName), oracle ? oracle->server : L"");
  addAccountItems(d, kItemOracleUser, kItemOraclePassword, oracle);
  addChoiceItem(d, kItemOracleTable, pageText(kStrTableOrView), storedTableChoice(oracle, stored), 0);

  // MySQL's captions are fixed texts, not string resources.
  const auto* mysql = storedAs<MySQLConnString>(stored);
  addStringItem(d, kItemMySqlServer, L"MySQLServer", mysql ? mysql->server : L"");
  addStringItem(d, kItemMySqlUser, L"MySQLLogon", mysql ? mysql->login : L"");
  addSecretItem(d, kItemMySqlPassword, L"MySQLPassword", mysql ? mysql->password : L"");
  addStringItem(d, kItemMySqlDatabase, L"MySQLDataBase", mysql ? mysql->database : L"");
  addChoiceItem(d, kItemMySqlTable, pageText(kStrTableOrView), storedTableChoice(mysql, stored), 0);
}

void DataSourceController::addTextFileItems(Dispatch& details, SourceKind kind, const DataSourceDescription* stored) {
  const TextFileItems& items = *std::find_if(std::begin(kTextFileItems), std::end(kTextFileItems),
                                             [&](const TextFileItems& row) { return row.kind == kind; });
  const auto* text = storedAs<TextConnString>(stored);
  if (text && SourceKind{text->kind} != kind) text = nullptr;
  addFileItem(details, items.fileItem, pageText(items.pathText), text ? text->tableFilePath(stored->tableOrView) : L"",
              pageText(items.filtersText));
  addBoolItem(details, items.headerItem, pageText(items.headerText), text ? text->hasHeaders : true, pageText(kStrYes));
}

void DataSourceController::addFirewallLogItems(Dispatch& details, const DataSourceDescription* stored) {
  const FirewallLogFormat* storedLog = stored ? findLogFormatOfSource(stored->variety) : nullptr;
  if (storedLog)
    interfaceNames_[logKindOfFormat(*storedLog)] = {variantsToStrings(stored->interfaceNames.first),
                                                    variantsToStrings(stored->interfaceNames.second)};
  auto handler = std::weak_ptr<DataFilterPopupHandler>(std::static_pointer_cast<DataSourceController>(shared_from_this()));
  for (const FirewallLogFormat& format : firewallLogFormats()) {
    const FirewallLogPageEntry& page = format.page;
    addFileItem(details, page.fileItem, pageText(page.pathText), storedLog == &format ? stored->tableOrView : L"",
                pageText(page.filtersText));
    addPopupItem(details, page.namesItem, pageText(page.namesText),
                 joinNames(interfaceNames_[logKindOfFormat(format)].internal), pageText(kStrEllipsisButton),
                 makeCom<DataFilterPopupCallback>(handler));
    addPopupItem(details, page.trustedItem, pageText(page.trustedText), addressListText(interfaceChecker_.trusted),
                 kEditButton,
                 makeCom<DataFilterPopupCallback>(handler));
  }
}

void DataSourceController::addDeviceClockItem(Dispatch& details, const DataSourceDescription* stored) {
  std::vector<std::wstring> choices = deviceClockChoices();
  deviceClock_ = stored ? stored->deviceClock : L"";
  std::wstring shown = kMachineZoneClockText;
  try {
    shown = DeviceClock::parse(deviceClock_).shownText();
  } catch (const std::invalid_argument&) {
    // A setting edited into the file that names no clock is shown as it stands; the run says why
    // it cannot read the log.
    shown = deviceClock_;
  }
  auto selected = std::find(choices.begin(), choices.end(), shown);
  // A zone the list does not name (a link such as US/Eastern) is shown all the same.
  if (selected == choices.end()) selected = choices.insert(choices.begin() + 2, shown);
  addChoiceItem(details, kItemDeviceClock, kDeviceClockCaption, choices,
                static_cast<std::int32_t>(selected - choices.begin()));
}

bool DataSourceController::readsDeviceClock(SourceKind kind) const {
  return findLogFormatOfKind(kind) != nullptr || isStoredLogFormat(storedLogFormat_);
}

void DataSourceController::showItemsOfKind(Dispatch& details, SourceKind kind) {
  const bool specificUser = PropCategoryRef(ComPtr<Dispatch>(&details))[kItemSqlLogon].getBool();
  for (const DetailsItem& item : detailsItems()) {
    bool shown = item.kind == kind;
    if (item.role == ItemRole::Account) shown = shown && specificUser;
    if (item.role == ItemRole::Names) shown = false;
    if (item.role == ItemRole::Trusted)
      shown = findLogFormatOfKind(item.kind)->tableFormat == storedLogFormat_ && forTraining_;
    enableItem(details, item, shown);
  }
  enableChoiceProperty(details, kItemDeviceClock, readsDeviceClock(kind));
}

}  // namespace orvane
