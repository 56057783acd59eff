#include "console/pages/data_source/data_source_controller.h"

#include <stdexcept>

#include "analysis/datasource/source_factory.h"
#include "analysis/store/serializer.h"
#include "console/pages/data_source/data_source_kinds.h"
#include "console/pages/data_source/data_source_strings.h"
#include "console/pages/data_source/table_discovery.h"
#include "console/pages/data_source/table_structure_source.h"
#include "console/shell/failure_rule.h"
#include "console/pages/common/page_items.h"
#include "console/pages/common/page_warnings.h"
#include "console/pages/common/property_access.h"
#include "idl/orvane_dotfield.h"
#include "idl/orvane_gui.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/control.h"
#include "platform/ui/user_dialogs.h"
#include "platform/win32/string_resources.h"

namespace orvane {
namespace {

constexpr const wchar_t* kEditButton = L"Edit";

ComPtr<Dispatch> objectOf(const Variant& value) {
  ComPtr<Dispatch> object = dispatchOf(value);
  if (!object) throw ComError(E_POINTER);
  return object;
}

void setEnabled(Dispatch& item, bool on) { putProperty(item, L"enabled", Variant::fromBool(on)); }

ComPtr<Dispatch> addSecretItem(Dispatch& category, std::int32_t id, const std::wstring& name,
                               const std::wstring& value) {
  checkNewItemId(category, id);
  return objectOf(callMethod(category, L"addSecretProperty", {Variant(id), Variant(name), Variant(value)}));
}

ComPtr<Dispatch> addPopupItem(Dispatch& category, std::int32_t id, const std::wstring& name,
                              const std::wstring& value, const std::wstring& button, const ComPtr<Dispatch>& action) {
  checkNewItemId(category, id);
  return objectOf(callMethod(category, L"addPopupEditProperty",
                             {Variant(id), Variant(name), Variant(value), Variant(button),
                              Variant::fromDispatch(action)}));
}

ComPtr<Dispatch> addFileItem(Dispatch& category, std::int32_t id, std::uint32_t nameId, const std::wstring& value,
                             std::uint32_t filtersId) {
  ComPtr<Dispatch> item = addPathItem(category, id, pageText(nameId), value);
  putProperty(*item, L"fileFilters", Variant(pageText(filtersId)));
  return item;
}

// The texts of a log kind's items: its path, filters, names popup and trusted popup.
struct LogKindTexts {
  std::uint32_t path, filters, names, trusted;
};
constexpr LogKindTexts kLogKindTexts[] = {
    {kStrCiscoPath, kStrCiscoFilters, kStrCiscoNames, kStrCiscoTrusted},
    {kStrCheckPointPath, kStrCheckPointFilters, kStrCheckPointNames, kStrCheckPointTrusted},
    {kStrNetScreenPath, kStrNetScreenFilters, kStrNetScreenNames, kStrNetScreenTrusted},
    {kStrIsaPath, kStrIsaFilters, kStrIsaNames, kStrIsaTrusted},
};
static_assert(std::size(kLogKindTexts) == kLogKindCount);

template <class Connection>
const Connection* storedAs(const DataSourceDescription& description, bool found) {
  if (!found || description.variety != kSourceDatabase) return nullptr;
  return dynamic_cast<const Connection*>(description.connection.get());
}

std::wstring tableOrPlaceholder(const std::wstring* table) {
  return table && !table->empty() ? *table : pageText(kStrChooseTable);
}

}  // namespace

DataSourceController::DataSourceController(ModelFamily& family, ClassificationPtr report, bool forTraining)
    : family_(family), report_(std::move(report)), forTraining_(forTraining), forClassification_(!forTraining) {}

QWidget* DataSourceController::listWindow() const {
  if (!propertyList_) return nullptr;
  Control* control = controlOf(*propertyList_);
  return control ? control->widget() : nullptr;
}

void DataSourceController::warn(const std::wstring& caption, const std::wstring& text) const {
  userDialogs().showMessage(listWindow(), MessageIcon::Warning, caption, text);
}

void DataSourceController::Populate(const ComPtr<Dispatch>& control) {
  if (!control) throw ComError(E_POINTER);
  Dispatch& splitter = *control;
  putProperty(splitter, L"lowerPaneCLSID", Variant(guidText(kDotfieldViewClass.clsid)));
  callMethod(*objectOf(getProperty(splitter, L"lowerControl")), L"SetListEnable", {Variant(std::int32_t{1})});
  SetupTableStructureView(splitter, kStrNumberWidth);
  putProperty(*objectOf(getProperty(splitter, L"upperDecorator")), L"titleText", Variant(pageText(kStrPageTitle)));
  putProperty(splitter, L"upperPaneCLSID", Variant(guidText(kPropertyListClass.clsid)));
  propertyList_ = objectOf(getProperty(splitter, L"upperControl"));
  BuildPage(*objectOf(getProperty(*propertyList_, L"categories")));
  putProperty(*propertyList_, L"observer", Variant::fromDispatch(CreatePropListObserver()));
  callMethod(*propertyList_, L"RefreshNow", {});
}

void DataSourceController::SetupTableStructureView(Dispatch& splitter, std::uint32_t widthId) {
  structureView_ = objectOf(getProperty(splitter, L"lowerControl"));
  setStructureColumnHeaders(*structureView_, widthId);
}

bool DataSourceController::loadStoredSource(DataSourceDescription& description) {
  bool found = false;
  if (doneOrWarned(listWindow(), [&] {
        found = family_.configuration().loadDataSourceFor(description, forTraining_, report_.get()).first;
      }))
    return found;
  // The page goes on as for a family without a source, keeping what the load could tell.
  const std::int32_t format = description.familyVariety;
  description = DataSourceDescription();
  description.familyVariety = format;
  return false;
}

void DataSourceController::showStoredStructure(const DataSourceDescription& description) {
  // An entry that names no table or file yet (a new family's, from its type) is no source to
  // look for.
  if (description.tableOrView.empty()) return;
  bool available = false;
  try {
    available = isDataSourceAvailable(description);
  } catch (const std::exception&) {
    available = false;  // a source that cannot even be probed is as missing as a dropped table
  }
  if (!available) {
    warn(pageText(kStrTableNotFoundCaption), formatResourceString(kStrTableNotFound, {description.tableOrView}));
    return;
  }
  FieldDescriptors fields;
  doneOrWarned(listWindow(), [&] { fields = getDataSourceFields(description); });
  showStructure(*structureView_, std::move(fields));
}

void DataSourceController::loadModelColumnTypes() {
  modelColumnTypes_.clear();
  ModelColumns columns;
  family_.configuration().document()->loadModelColumns(columns);
  for (const ColumnDefinition& column : columns) modelColumnTypes_.emplace(column.name, FieldType());
  Clusterization clusterization;
  family_.configuration().loadClusterization(clusterization);
  for (const std::wstring& name : clusterization.columnNames) modelColumnTypes_.emplace(name, FieldType());
}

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

  const std::int32_t kind = sourceKindOf(found, stored);
  ComPtr<Dispatch> type = addCategory(categories, kTypeCategoryId, pageText(kStrTypeCategory));
  addChoiceItem(*type, kItemKind, pageText(kStrDataLocatedIn), sourceKindChoices(storedLogFormat_),
                choiceOfSourceKind(kind, storedLogFormat_));

  if (found && isLogKind(kind)) {
    internalNames_[kind - kKindCisco] = variantsToStrings(stored.interfaceNames.first);
    externalNames_[kind - kKindCisco] = variantsToStrings(stored.interfaceNames.second);
  }

  ComPtr<Dispatch> details = addCategory(categories, kDetailsCategoryId, pageText(kStrDetailsCategory));
  Dispatch& d = *details;
  auto shown = [&](const ComPtr<Dispatch>& item, bool on) { setEnabled(*item, on); };

  const auto* sql = storedAs<MsSQLConnString>(stored, found);
  const bool sqlUser = sql && !sql->integratedSecurity;
  shown(addChoiceItem(d, kItemSqlServer, pageText(kStrSqlServerName),
                      {sql && !sql->server.empty() ? sql->server : pageText(kStrDefaultServer)}, 0),
        kind == kKindSqlServer);
  shown(addBoolItem(d, kItemSqlLogon, pageText(kStrHowToLogon), sqlUser, pageText(kStrSpecificUser)),
        kind == kKindSqlServer);
  shown(addStringItem(d, kItemSqlUser, pageText(kStrUserName), sql ? sql->login : L""), sqlUser);
  shown(addSecretItem(d, kItemSqlPassword, pageText(kStrUserPassword), sql ? sql->password : L""), sqlUser);
  shown(addChoiceItem(d, kItemSqlDatabase, pageText(kStrSqlDatabaseName),
                      {sql && !sql->initialCatalog.empty() ? sql->initialCatalog : pageText(kStrPickDatabase)}, 0),
        kind == kKindSqlServer);
  shown(addChoiceItem(d, kItemSqlTable, pageText(kStrTableOrView),
                      {tableOrPlaceholder(sql ? &stored.tableOrView : nullptr)}, 0),
        kind == kKindSqlServer);

  const auto* access = storedAs<MsAccessConnString>(stored, found);
  shown(addFileItem(d, kItemAccessFile, kStrDatabaseFilePath, access ? access->filePath : L"", kStrAccessFilters),
        kind == kKindAccess);
  shown(addStringItem(d, kItemAccessUser, pageText(kStrUserName), access ? access->login : L""), kind == kKindAccess);
  shown(addSecretItem(d, kItemAccessPassword, pageText(kStrUserPassword), access ? access->password : L""),
        kind == kKindAccess);
  std::vector<std::wstring> accessTables{pageText(kStrChooseTable)};
  std::int32_t accessSelected = 0;
  if (access) {
    try {
      for (const std::wstring& table : listTables(*access, true)) {
        if (table == stored.tableOrView) accessSelected = static_cast<std::int32_t>(accessTables.size());
        accessTables.push_back(table);
      }
    } catch (const ComError&) {
      // A database that cannot be opened is reported once, by the availability check below.
    }
  }
  shown(addChoiceItem(d, kItemAccessTable, pageText(kStrTableOrView), accessTables, accessSelected),
        kind == kKindAccess);

  const auto* oracle = storedAs<OracleConnString>(stored, found);
  shown(addStringItem(d, kItemOracleDatabase, pageText(kStrOracleDatabaseName), oracle ? oracle->server : L""),
        kind == kKindOracle);
  shown(addStringItem(d, kItemOracleUser, pageText(kStrUserName), oracle ? oracle->login : L""), kind == kKindOracle);
  shown(addSecretItem(d, kItemOraclePassword, pageText(kStrUserPassword), oracle ? oracle->password : L""),
        kind == kKindOracle);
  shown(addChoiceItem(d, kItemOracleTable, pageText(kStrTableOrView),
                      {tableOrPlaceholder(oracle ? &stored.tableOrView : nullptr)}, 0),
        kind == kKindOracle);

  const auto* mysql = storedAs<MySQLConnString>(stored, found);
  shown(addStringItem(d, kItemMySqlServer, L"MySQLServer", mysql ? mysql->server : L""), kind == kKindMySql);
  shown(addStringItem(d, kItemMySqlUser, L"MySQLLogon", mysql ? mysql->login : L""), kind == kKindMySql);
  shown(addSecretItem(d, kItemMySqlPassword, L"MySQLPassword", mysql ? mysql->password : L""), kind == kKindMySql);
  shown(addStringItem(d, kItemMySqlDatabase, L"MySQLDataBase", mysql ? mysql->database : L""), kind == kKindMySql);
  shown(addChoiceItem(d, kItemMySqlTable, pageText(kStrTableOrView),
                      {tableOrPlaceholder(mysql ? &stored.tableOrView : nullptr)}, 0),
        kind == kKindMySql);

  const auto* csv = storedAs<CsvConnString>(stored, found);
  shown(addFileItem(d, kItemCsvFile, kStrCsvPath, csv ? csv->tableFilePath(stored.tableOrView) : L"", kStrCsvFilters),
        kind == kKindCsv);
  shown(addBoolItem(d, kItemCsvHeader, pageText(kStrCsvHeaderRow), csv ? csv->hasHeaders : true, pageText(kStrYes)),
        kind == kKindCsv);

  auto handler = std::static_pointer_cast<DataSourceController>(shared_from_this());
  for (std::int32_t log = 0; log < static_cast<std::int32_t>(kLogKindCount); ++log) {
    const std::int32_t logKind = kKindCisco + log;
    const std::int32_t fileId = kItemCiscoFile + 3 * log;
    const LogKindTexts& texts = kLogKindTexts[log];
    shown(addFileItem(d, fileId, texts.path, found && kind == logKind ? stored.tableOrView : L"", texts.filters),
          kind == logKind);
    auto namesAction = makeCom<DataFilterPopupCallback>(std::weak_ptr<DataFilterPopupHandler>(handler));
    shown(addPopupItem(d, fileId + 1, pageText(texts.names), joinNames(internalNames_[log]),
                       pageText(kStrEllipsisButton), namesAction),
          false);
    auto trustedAction = makeCom<DataFilterPopupCallback>(std::weak_ptr<DataFilterPopupHandler>(handler));
    shown(addPopupItem(d, fileId + 2, pageText(texts.trusted), L"", kEditButton, trustedAction),
          storedLogFormat_ == firewallLogFormats()[log].tableFormat && forTraining_);
  }

  const auto* w3c = storedAs<W3CConnString>(stored, found);
  shown(addFileItem(d, kItemW3CFile, kStrW3CPath, w3c ? w3c->tableFilePath(stored.tableOrView) : L"", kStrW3CFilters),
        kind == kKindW3C);
  shown(addBoolItem(d, kItemW3CHeader, pageText(kStrW3CHeaderRow), w3c ? w3c->hasHeaders : true, pageText(kStrYes)),
        kind == kKindW3C);

  for (std::int32_t id : {kItemSqlTable, kItemAccessTable, kItemOracleTable, kItemMySqlTable})
    acceptedValues_[id] = PropCategoryRef(details)[id].getText();
  for (std::int32_t id : {kItemAccessFile, kItemCsvFile, kItemCiscoFile, kItemCheckPointFile, kItemNetScreenFile,
                          kItemIsaFile, kItemW3CFile})
    acceptedValues_[id] = PropCategoryRef(details)[id].getText();

  if (found) showStoredStructure(stored);
  loadModelColumnTypes();
}

void DataSourceController::ShowTableStructure() {
  DataSourceDescription stored;
  if (loadStoredSource(stored)) showStoredStructure(stored);
}

void DataSourceController::saveDescription(DataSourceDescription& description) {
  description.columnMapping = columnMapping_;
  // A new entry keeps the family's stored-log format, so a firewall log kept in a table is read
  // as that log again.
  description.familyVariety = storedLogFormat_;
  description.formatVariety = isStoredLogFormat(storedLogFormat_) ? storedLogFormat_ : 0;
  ComPtr<Dispatch> categories = objectOf(getProperty(*propertyList_, L"categories"));
  ComPtr<Dispatch> purposeCategory = objectOf(callMethod(*categories, L"getItemAt", {Variant(std::int32_t{0})}));
  const PurposeFlags purpose = purposeOfChoice(PropCategoryRef(purposeCategory)[kItemPurpose].getInteger());
  family_.configuration().saveDataSource(description, purpose.training, purpose.classification, report_.get());
}

void DataSourceController::SaveDatabaseSource(std::shared_ptr<AdoConnectionString> connection,
                                              const std::wstring& table) {
  DataSourceDescription description;
  description.variety = kSourceDatabase;
  description.connection = std::move(connection);
  description.tableOrView = table;
  saveDescription(description);
}

void DataSourceController::SaveLogSource(const std::wstring& path, std::int32_t variety) {
  DataSourceDescription description;
  description.variety = variety;
  description.tableOrView = path;
  // The page saves a log with no interface names: the names popups are not offered.
  saveDescription(description);
}

std::shared_ptr<AdoConnectionString> connectionFromPage(Dispatch& details, std::int32_t kind) {
  ComPtr<Dispatch> category(&details);
  const PropCategoryRef items(category);
  switch (kind) {
    case kKindSqlServer: {
      auto c = std::make_shared<MsSQLConnString>();
      c->integratedSecurity = !items[kItemSqlLogon].getBool();
      const std::wstring server = items[kItemSqlServer].getText();
      if (!(items[kItemSqlServer].getInteger() == 0 && server == pageText(kStrDefaultServer))) c->server = server;
      if (!c->integratedSecurity) {
        c->login = items[kItemSqlUser].getText();
        c->password = items[kItemSqlPassword].getText();
      }
      c->initialCatalog = items[kItemSqlDatabase].getText();
      return c;
    }
    case kKindAccess: {
      auto c = std::make_shared<MsAccessConnString>();
      c->filePath = items[kItemAccessFile].getText();
      c->login = items[kItemAccessUser].getText();
      c->password = items[kItemAccessPassword].getText();
      return c;
    }
    case kKindOracle: {
      auto c = std::make_shared<OracleConnString>();
      c->server = items[kItemOracleDatabase].getText();
      c->login = items[kItemOracleUser].getText();
      c->password = items[kItemOraclePassword].getText();
      return c;
    }
    case kKindMySql: {
      auto c = std::make_shared<MySQLConnString>();
      c->server = items[kItemMySqlServer].getText();
      c->login = items[kItemMySqlUser].getText();
      c->password = items[kItemMySqlPassword].getText();
      c->database = items[kItemMySqlDatabase].getText();
      return c;
    }
    default:
      return nullptr;
  }
}

ComPtr<Dispatch> parentCategory(Dispatch& item) { return objectOf(getProperty(item, L"parent")); }

std::wstring joinNames(const std::vector<std::wstring>& names) {
  std::wstring joined;
  for (const std::wstring& name : names) joined += name + L";";
  return joined;
}

std::wstring incompatibleStructureText(const std::wstring& table, const std::map<std::wstring, FieldType>& columns) {
  std::wstring list;
  for (const auto& [name, type] : columns) {
    if (!list.empty()) list += L",\n";
    list += L"\t" + name;
  }
  return formatResourceString(kStrIncompatibleText, {table, list});
}

}  // namespace orvane
