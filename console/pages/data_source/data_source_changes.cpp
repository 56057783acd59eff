// What the data-source page does with a committed change: shows the items of the chosen kind,
// checks a chosen table or file against the model's columns and saves it, reads a log with its
// reader first, and converts a W3C log to its comma-separated copy.
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "analysis/datasource/cisco_pix_data_source.h"
#include "analysis/datasource/device_clock.h"
#include "analysis/datasource/interpreted_log_source.h"
#include "analysis/datasource/source_factory.h"
#include "console/pages/data_source/data_source_controller.h"
#include "console/pages/data_source/data_source_items.h"
#include "console/pages/data_source/data_source_kinds.h"
#include "console/pages/common/module_strings.h"
#include "console/pages/data_source/table_discovery.h"
#include "console/pages/data_source/table_structure_source.h"
#include "console/pages/data_source/text_source_files.h"
#include "console/pages/common/page_items.h"
#include "console/pages/common/property_access.h"
#include "console/runs/w3c_conversion_with_progress.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/path.h"
#include "platform/win32/string_resources.h"
#include "platform/win32/text_lines.h"
#include "platform/ui/qt_text.h"

namespace orvane {
namespace {

bool isTableItem(std::int32_t id) {
  const DetailsItem* item = findDetailsItem(id);
  return item && item->role == ItemRole::Table;
}

bool logReadsWell(DataSource& source, std::wstring& message) {
  if (auto* cisco = dynamic_cast<CiscoPIXDataSource*>(&source)) return cisco->checkErrors(message);
  if (auto* log = dynamic_cast<InterpretedLogSource*>(&source)) return log->checkErrors(message);
  return true;
}

// True when the file holds nothing but blanks and line ends; false when it cannot be opened
// as a regular file (the log's path comes from data). Read by the one rule of text files, whose
// errors are thrown.
bool holdsOnlyBlanks(const std::wstring& path) {
  std::unique_ptr<TextLines> lines;
  try {
    lines = std::make_unique<TextLines>(path);
  } catch (const std::exception&) {
    return false;
  }
  std::string_view line;
  while (lines->next(line))
    if (line.find_first_not_of(" \t\r") != std::string_view::npos) return false;
  return true;
}

FieldDescriptors fieldsOf(const DataSource& source) {
  FieldDescriptors fields;
  source.fieldDescriptors(fields);
  return fields;
}

}  // namespace

bool DataSourceController::hasStructure() const {
  // While the list shows something else, a change clears what it would clear on a shown one.
  if (!structureView_) return structureDetached_;
  return static_cast<bool>(dispatchOf(getProperty(*structureView_, L"dataSource")));
}

void DataSourceController::showStructureRows(FieldDescriptors fields) {
  if (structureView_) showStructure(*structureView_, std::move(fields));
}

void DataSourceController::clearStructureRows() {
  if (structureView_) clearStructure(*structureView_);
}

bool DataSourceController::OnChoiceChanged(const ComPtr<Dispatch>& item) {
  const std::int32_t id = uniqueIdOf(*item);
  if (id == kItemKind) {
    const SourceKind kind = sourceKindOfChoice(toInt32(getProperty(*item, L"value")), storedLogFormat_);
    ComPtr<Dispatch> categories = dispatchOf(getProperty(*propertyList_, L"categories"));
    return changeKind(*findCategory(*categories, kDetailsCategoryId), kind);
  }
  if (id == kItemSqlDatabase) {
    ComPtr<Dispatch> details = parentCategory(*item);
    ComPtr<Dispatch> table = findChoiceItem(*details, kItemSqlTable);
    setChoices(*table, tableChoices(*details, kItemSqlTable), 0);
    changeTable(table);
    return true;
  }
  if (isTableItem(id)) return changeTable(item);
  if (id == kItemDeviceClock) return changeDeviceClock(item);
  return false;
}

bool DataSourceController::changeDeviceClock(const ComPtr<Dispatch>& item) {
  const std::wstring chosen = PropCategoryRef(parentCategory(*item))[kItemDeviceClock].getText();
  try {
    deviceClock_ = DeviceClock::parse(chosen).storedText();
  } catch (const std::invalid_argument& refusal) {
    warn(pageText(kStrDeviceClockRefusedCaption), fromUtf8(refusal.what()));
    return false;
  }
  // The stored log is read in the clock from now on; a source not chosen yet takes it when it is.
  DataSourceDescription stored;
  if (loadStoredSource(stored) && !stored.tableOrView.empty() && stored.deviceClock != deviceClock_) {
    stored.deviceClock = deviceClock_;
    if (stored.variety == kSourceDatabase && !stored.connection) return false;
    saveDescription(stored);
  }
  return false;
}

bool DataSourceController::changeKind(Dispatch& details, SourceKind kind) {
  showItemsOfKind(details, kind);
  clearStructureRows();
  if (const std::int32_t tableId = tableItemOfKind(kind)) changeTable(findChoiceItem(details, tableId));
  return true;
}

bool DataSourceController::changeTable(const ComPtr<Dispatch>& item) {
  const std::int32_t id = uniqueIdOf(*item);
  ComPtr<Dispatch> details = parentCategory(*item);
  const PropCategoryRef items(details);
  const std::wstring table = items[id].getText();
  if (items[id].getInteger() == 0 && equalNoCase(table, pageText(kStrChooseTable))) return false;
  std::shared_ptr<AdoConnectionString> connection = connectionFromPage(*details, findDetailsItem(id)->kind);
  FieldDescriptors fields;
  getStoredLogFields(*connection, table, storedLogFormat_, columnMapping_, nullptr, fields);
  if (!acceptFields(fields, table, item)) return false;
  showStructureRows(fields);
  SaveDatabaseSource(std::move(connection), table);
  acceptedValues_[id] = table;
  return false;
}

bool DataSourceController::acceptFields(const FieldDescriptors& fields, const std::wstring& name,
                                        const ComPtr<Dispatch>& item) {
  std::vector<std::wstring> required;
  for (const auto& [column, type] : modelColumnTypes_) required.push_back(column);
  if (fields.containsAll(required)) return true;
  warn(pageText(kStrIncompatibleCaption), incompatibleStructureText(name, modelColumnTypes_));
  const std::int32_t id = uniqueIdOf(*item);
  if (isTableItem(id)) {
    // The list takes back the choice it last handed over and reports it again; a choice set
    // by the page itself has none to take back, so the last accepted table is selected.
    const std::int32_t before = toInt32(getProperty(*item, L"value"));
    callMethod(*item, L"UndoChange", {Variant(std::int32_t{1})});
    if (toInt32(getProperty(*item, L"value")) == before) {
      const Variant choices = getProperty(*item, L"choices");
      const std::wstring& previous = acceptedValues_[id];
      std::int32_t position = 0;
      if (choices.vt() & VT_ARRAY) {
        const std::vector<Variant>& texts = choices.array().data();
        for (std::size_t i = 0; i < texts.size(); ++i)
          if (toText(texts[i]) == previous) position = static_cast<std::int32_t>(i);
      }
      putProperty(*item, L"value", Variant(position));
    }
  } else {
    refusePath(item);
  }
  return false;
}

void DataSourceController::refusePath(const ComPtr<Dispatch>& item) {
  callMethod(*item, L"UndoChange", {Variant(std::int32_t{0})});
  putProperty(*item, L"value", Variant(acceptedValues_[uniqueIdOf(*item)]));
}

std::optional<std::wstring> DataSourceController::storedW3CCopy() {
  DataSourceDescription stored;
  if (!loadStoredSource(stored) || stored.variety != kSourceDatabase || stored.tableOrView.empty()) return std::nullopt;
  const auto* text = dynamic_cast<const TextConnString*>(stored.connection.get());
  if (!text || SourceKind{text->kind} != SourceKind::W3C) return std::nullopt;
  try {
    return text->tableFilePath(stored.tableOrView);
  } catch (const std::runtime_error&) {
    return std::nullopt;  // a table name that names no file in its folder is no copy to name
  }
}

bool DataSourceController::OnPathChanged(const ComPtr<Dispatch>& item) {
  const std::int32_t id = uniqueIdOf(*item);
  ComPtr<Dispatch> details = parentCategory(*item);
  const std::wstring path = toText(getProperty(*item, L"value"));
  if (!fileExists(path) || directoryExists(path)) {
    if (!path.empty()) {
      // A path typed with a slip names no file: the user learns it at once, with the path to
      // type again, and the cell names what the source reads, not a file it never will.
      const QString shown = toQString(path);
      warn(toText(getProperty(*item, L"name")),
           fromQString((directoryExists(path) ? QStringLiteral("'%1' is a folder, not a file.")
                                              : QStringLiteral("There is no file '%1'."))
                           .arg(shown) +
                       QStringLiteral(" The data source stays as it was.")));
      refusePath(item);
      return false;
    }
    if (!hasStructure()) return false;
    if (id == kItemAccessFile) setChoices(*findChoiceItem(*details, kItemAccessTable), {pageText(kStrChooseTable)}, 0);
    clearStructureRows();
    return true;
  }
  switch (id) {
    case kItemAccessFile: {
      std::vector<std::wstring> tables{pageText(kStrChooseTable)};
      for (std::wstring& table : listTables(*connectionFromPage(*details, SourceKind::Access), true))
        tables.push_back(std::move(table));
      setChoices(*findChoiceItem(*details, kItemAccessTable), tables, 0);
      clearStructureRows();
      acceptedValues_[id] = path;
      return true;
    }
    case kItemCsvFile: {
      auto connection = std::make_shared<CsvConnString>();
      return acceptTextFile(*details, item, path, connection, kItemCsvHeader);
    }
    case kItemW3CFile: {
      // A log of gigabytes is converted behind the progress window, where Stop is heard; a stop
      // keeps the source the page had, and the cell names the copy that source reads, as the
      // window says.
      const std::optional<std::wstring> kept = storedW3CCopy();
      const std::optional<std::wstring> copy = convertW3CLogWithProgress(listWindow(), path, kept);
      if (!copy) {
        if (kept) acceptedValues_[id] = *kept;
        refusePath(item);
        return false;
      }
      auto connection = std::make_shared<W3CConnString>();
      return acceptTextFile(*details, item, *copy, connection, kItemW3CHeader);
    }
    default:
      for (const FirewallLogFormat& format : firewallLogFormats())
        if (format.page.fileItem == id) return acceptLogFile(*details, item, format, path);
      return false;
  }
}

bool DataSourceController::acceptTextFile(Dispatch& details, const ComPtr<Dispatch>& item, const std::wstring& file,
                                          std::shared_ptr<TextConnString> connection, std::int32_t headerId) {
  const bool header = fileHasHeaderRow(file);
  PropCategoryRef(ComPtr<Dispatch>(&details))[headerId].setBool(header);
  connection->folder = parentFolder(file);
  connection->hasHeaders = header;
  connection->updateSchemaIni(fileName(file), false);
  const std::wstring table = jetTableNameOfFile(file);
  FieldDescriptors fields;
  getStoredLogFields(*connection, table, storedLogFormat_, columnMapping_, nullptr, fields);
  if (!acceptFields(fields, table, item)) return false;
  SaveDatabaseSource(std::move(connection), table);
  showStructureRows(std::move(fields));
  acceptedValues_[uniqueIdOf(*item)] = toText(getProperty(*item, L"value"));
  return true;
}

bool DataSourceController::acceptLogFile(Dispatch& details, const ComPtr<Dispatch>& item,
                                         const FirewallLogFormat& format, const std::wstring& path) {
  InterfaceNames& names = interfaceNames_[logKindOfFormat(format)];
  std::wstring message;
  bool readable = false;
  FieldDescriptors fields;
  try {
    const LogReaderSettings settings{names.internal, names.external, interfaceChecker_, columnMapping_};
    std::unique_ptr<DataSource> source = format.openFile(path, settings);
    readable = logReadsWell(*source, message);
    // A file in which the reader finds no event at all is no log of this kind either; an empty
    // one is said to be empty, which is clearer.
    if (readable && source->atEof()) {
      readable = false;
      message = holdsOnlyBlanks(path) ? L"The file is empty." : L"No line of the file is an event of this log.";
    }
    if (readable) fields = fieldsOf(*source);
  } catch (const std::runtime_error& error) {
    message = fromUtf8(error.what());
  }
  if (!readable) {
    warn(pageText(format.page.invalidCaption), formatResourceString(format.page.invalidText, {path, message}));
    refusePath(item);
    return false;
  }
  if (!acceptFields(fields, path, item)) return false;
  names = {};
  SaveLogSource(path, format.sourceVariety);
  putProperty(*dispatchOf(callMethod(details, L"findPopupEditProperty", {Variant(format.page.namesItem)})), L"value",
              Variant(std::wstring()));
  showStructureRows(std::move(fields));
  acceptedValues_[uniqueIdOf(*item)] = path;
  return true;
}

bool DataSourceController::OnBoolChanged(const ComPtr<Dispatch>& item) {
  const std::int32_t id = uniqueIdOf(*item);
  ComPtr<Dispatch> details = parentCategory(*item);
  const bool on = toBool(getProperty(*item, L"value"));
  if (id == kItemSqlLogon) {
    enableStringProperty(*details, kItemSqlUser, on);
    enableStringProperty(*details, kItemSqlPassword, on);
    setChoices(*findChoiceItem(*details, kItemSqlDatabase), {pageText(kStrPickDatabase)}, 0);
    setChoices(*findChoiceItem(*details, kItemSqlTable), {pageText(kStrChooseTable)}, 0);
    return true;
  }
  if (id == kItemCsvHeader) return changeCsvHeader(*details, on);
  return false;
}

bool DataSourceController::changeCsvHeader(Dispatch& details, bool header) {
  const std::wstring path = PropCategoryRef(ComPtr<Dispatch>(&details))[kItemCsvFile].getText();
  if (path.empty() || !fileExists(path) || directoryExists(path)) return false;
  auto connection = std::make_shared<CsvConnString>();
  connection->folder = parentFolder(path);
  connection->hasHeaders = header;
  connection->updateSchemaIni(fileName(path), true);
  const std::wstring table = jetTableNameOfFile(path);
  FieldDescriptors fields;
  getStoredLogFields(*connection, table, storedLogFormat_, columnMapping_, nullptr, fields);
  showStructureRows(std::move(fields));
  SaveDatabaseSource(std::move(connection), table);
  return false;
}

}  // namespace orvane
