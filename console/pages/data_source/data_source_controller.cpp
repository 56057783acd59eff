/*
 * Loads and saves the page's data source and builds its two panes. Populate sets up the splitter:
 * the lower pane becomes the column list and the upper the property list, whose items BuildPage
 * fills. loadStoredSource reads the entry for the page's purpose from the family configuration.
 * saveDescription stamps the column mapping, stored-log format and device clock onto an entry and
 * writes it under the purpose chosen on the page. saveDescription needs Populate to have run
 * first, because it reads that purpose through propertyList_. The free helpers turn page items
 * into connections and lists into text.
 */
#include "console/pages/data_source/data_source_controller.h"

#include <stdexcept>

#include "analysis/datasource/ipv4_address.h"
#include "analysis/datasource/source_factory.h"
#include "analysis/store/serializer.h"
#include "console/pages/data_source/data_source_kinds.h"
#include "console/pages/common/module_strings.h"
#include "console/pages/data_source/table_structure_source.h"
#include "console/pages/common/page_items.h"
#include "console/pages/common/page_warnings.h"
#include "console/pages/common/property_access.h"
#include "idl/orvane_dotfield.h"
#include "idl/orvane_gui.h"
#include "platform/com/call_by_name.h"
#include "platform/ui/control.h"
#include "platform/ui/user_dialogs.h"
#include "platform/win32/string_resources.h"

namespace orvane {
namespace {

// The object a property value holds; a value with none throws ComError(E_POINTER), so a missing
// pane stops Populate instead of being dereferenced.
ComPtr<Dispatch> objectOf(const Variant& value) {
  ComPtr<Dispatch> object = dispatchOf(value);
  if (!object) throw ComError(E_POINTER);
  return object;
}

}  // namespace

DataSourceController::DataSourceController(ModelFamily& family, ClassificationPtr report, bool forTraining)
    : family_(family), report_(std::move(report)), forTraining_(forTraining) {}

// The widget that warnings are shown over; null before Populate has set propertyList_, or when the
// list has no control.
QWidget* DataSourceController::listWindow() const {
  if (!propertyList_) return nullptr;
  Control* control = controlOf(*propertyList_);
  return control ? control->widget() : nullptr;
}

void DataSourceController::warn(const std::wstring& caption, const std::wstring& text) const {
  userDialogs().showMessage(listWindow(), MessageIcon::Warning, caption, text);
}

// Each pane's class is set before its control is read, the lower pane first. propertyList_ is set
// before fillList runs BuildPage over the list's categories.
void DataSourceController::Populate(const ComPtr<Dispatch>& control) {
  if (!control) throw ComError(E_POINTER);
  Dispatch& splitter = *control;
  putProperty(splitter, L"lowerPaneCLSID", Variant(guidText(kDotfieldViewClass.clsid)));
  callMethod(*objectOf(getProperty(splitter, L"lowerControl")), L"SetListEnable", {Variant(std::int32_t{1})});
  SetupTableStructureView(splitter, kStrNumberWidth);
  putProperty(*objectOf(getProperty(splitter, L"upperDecorator")), L"titleText", Variant(pageText(kStrPageTitle)));
  putProperty(splitter, L"upperPaneCLSID", Variant(guidText(kPropertyListClass.clsid)));
  propertyList_ = objectOf(getProperty(splitter, L"upperControl"));
  fillList(*propertyList_, [this](Dispatch& categories) { BuildPage(categories); });
}

// Clearing structureDetached_ makes hasStructure ask the view itself again.
void DataSourceController::SetupTableStructureView(Dispatch& splitter, std::uint32_t widthId) {
  structureView_ = objectOf(getProperty(splitter, L"lowerControl"));
  structureDetached_ = false;
  setStructureColumnHeaders(*structureView_, widthId);
}

// While detached, hasStructure reports true and showStructureRows does nothing.
void DataSourceController::DetachStructureView() {
  structureView_ = nullptr;
  structureDetached_ = true;
}

// found is the first member of the pair the load returns, and it is kept only when doneOrWarned
// reports the load done.
bool DataSourceController::loadStoredSource(DataSourceDescription& description) {
  bool found = false;
  if (doneOrWarned(listWindow(), [&] {
        found = family_.configuration().loadDataSourceFor(description, forTraining_, report_.get()).first;
      }))
    return found;
  // The page goes on as for a family without a source, keeping what the load could tell.
  const std::int32_t format = description.familyVariety;
  // The reset drops any half-loaded connection or table but keeps familyVariety.
  description = DataSourceDescription();
  description.familyVariety = format;
  return false;
}

void DataSourceController::showStoredStructure(const DataSourceDescription& description) {
  // An entry that names no table or file yet (a new family's, from its type) is no source to
  // look for.
  if (description.tableOrView.empty()) return;
  bool available = false;
  // Any exception from the probe counts as unavailable, so it is reported with the table-not-found
  // message.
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
  // A failed read is warned about and leaves fields empty, so the list shows no columns.
  doneOrWarned(listWindow(), [&] { fields = getDataSourceFields(description); });
  showStructureRows(std::move(fields));
}

// Collects the names of the model's columns and of the clusterization's columns. emplace keeps one
// entry for a name found in both. Every type is a default FieldType, because acceptFields compares
// names only.
void DataSourceController::loadModelColumnTypes() {
  modelColumnTypes_.clear();
  ModelColumns columns;
  family_.configuration().document()->loadModelColumns(columns);
  for (const ColumnDefinition& column : columns) modelColumnTypes_.emplace(column.name, FieldType());
  Clusterization clusterization;
  family_.configuration().loadClusterization(clusterization);
  for (const std::wstring& name : clusterization.columnNames) modelColumnTypes_.emplace(name, FieldType());
}

void DataSourceController::ShowTableStructure() {
  DataSourceDescription stored;
  if (loadStoredSource(stored)) showStoredStructure(stored);
}

// formatVariety is storedLogFormat_ when that is a stored-log format, else 0. The clock is saved
// only for a firewall-log variety or a stored-log family; any other entry gets "". The purpose
// comes from the kItemPurpose item of category 0.
void DataSourceController::saveDescription(DataSourceDescription& description) {
  description.columnMapping = columnMapping_;
  // A new entry keeps the family's stored-log format, so a firewall log kept in a table is read
  // as that log again.
  description.familyVariety = storedLogFormat_;
  description.formatVariety = isStoredLogFormat(storedLogFormat_) ? storedLogFormat_ : 0;
  const bool log = findLogFormatOfSource(description.variety) != nullptr || isStoredLogFormat(storedLogFormat_);
  description.deviceClock = log ? deviceClock_ : L"";
  ComPtr<Dispatch> categories = objectOf(getProperty(*propertyList_, L"categories"));
  ComPtr<Dispatch> purposeCategory = objectOf(callMethod(*categories, L"getItemAt", {Variant(std::int32_t{0})}));
  const PurposeFlags purpose = purposeOfChoice(PropCategoryRef(purposeCategory)[kItemPurpose].getInteger());
  family_.configuration().saveDataSource(description, purpose.training, purpose.classification, report_.get());
}

// A table source: the connection and the table or view it names, saved under kSourceDatabase.
void DataSourceController::SaveDatabaseSource(std::shared_ptr<AdoConnectionString> connection,
                                              const std::wstring& table) {
  DataSourceDescription description;
  description.variety = kSourceDatabase;
  description.connection = std::move(connection);
  description.tableOrView = table;
  saveDescription(description);
}

// A log source: variety names the reader and tableOrView holds the file's path.
void DataSourceController::SaveLogSource(const std::wstring& path, std::int32_t variety) {
  DataSourceDescription description;
  description.variety = variety;
  description.tableOrView = path;
  // The page saves a log with no interface names: the names popups are not offered.
  saveDescription(description);
}

// For SQL Server, integrated security is on while the logon box is off, and user and password are
// read only when it is off. The server is left unset when the default-server entry (index 0 with
// the page's default text) is chosen. Kinds other than the four databases give null.
std::shared_ptr<AdoConnectionString> connectionFromPage(Dispatch& details, SourceKind kind) {
  ComPtr<Dispatch> category(&details);
  const PropCategoryRef items(category);
  switch (kind) {
    case SourceKind::SqlServer: {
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
    case SourceKind::Access: {
      auto c = std::make_shared<MsAccessConnString>();
      c->filePath = items[kItemAccessFile].getText();
      c->login = items[kItemAccessUser].getText();
      c->password = items[kItemAccessPassword].getText();
      return c;
    }
    case SourceKind::Oracle: {
      auto c = std::make_shared<OracleConnString>();
      c->server = items[kItemOracleDatabase].getText();
      c->login = items[kItemOracleUser].getText();
      c->password = items[kItemOraclePassword].getText();
      return c;
    }
    case SourceKind::MySql: {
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

// {"a", "b"} gives "a;b;", and no names give "".
std::wstring joinNames(const std::vector<std::wstring>& names) {
  std::wstring joined;
  for (const std::wstring& name : names) joined += name + L";";
  return joined;
}

std::wstring addressListText(const IPMatchList& list) {
  std::wstring text;
  const auto add = [&](const std::wstring& entry) { text += (text.empty() ? L"" : L"; ") + entry; };
  for (const IPv4Pair& range : list.ipEntries)
    add(range.first == range.second ? formatIPv4(range.first) : formatIPv4(range.first) + L"-" + formatIPv4(range.second));
  for (const IPv4Pair& masked : list.ipWithMaskEntries) add(formatIPv4(masked.first) + L"/" + formatIPv4(masked.second));
  for (const DnsNameEntry& name : list.dnsNameEntries) add(name.name);
  return text;
}

// Each column goes on its own tab-indented line, with ",\n" between lines, in the map's sorted
// name order. The table and this list fill the two slots of kStrIncompatibleText.
std::wstring incompatibleStructureText(const std::wstring& table, const std::map<std::wstring, FieldType>& columns) {
  std::wstring list;
  for (const auto& [name, type] : columns) {
    if (!list.empty()) list += L",\n";
    list += L"\t" + name;
  }
  return formatResourceString(kStrIncompatibleText, {table, list});
}

}  // namespace orvane
