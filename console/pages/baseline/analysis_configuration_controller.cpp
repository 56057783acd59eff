/*
 * Puts the family's analysis schemas onto the baseline page and keeps their stored values in step
 * with what the user edits. BuildCategories loads the schemas from the family document and binds
 * the first and third entries to script objects. It adds a sequence category holding a
 * placeholder, four list popups and the first schema's own items, then a hidden scan category
 * holding the third schema's items, and records every id. The change handlers route each item by
 * id to the schema that owns it. After an accepted change they reload the stored schemas, write
 * the values, copy the first entry's ports and use onto the second, and commit. Because ids are 0
 * and the schemas are null until BuildCategories runs, it must come before any handler or onClick.
 */
#include "console/pages/baseline/analysis_configuration_controller.h"

#include <QString>
#include <cstdlib>
#include <filesystem>
#include <iterator>

#include "analysis/store/file_system_model_tree.h"
#include "analysis/store/settings_paths.h"
#include "console/pages/common/distinct_values_loader.h"
#include "console/pages/common/page_items.h"
#include "console/pages/baseline/training_strings.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"
#include "platform/script/named_values.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/user_dialogs.h"
#include "platform/win32/path_utilities.h"

namespace orvane {

namespace {

constexpr const wchar_t* kIsUsed = L"impl__isUsed";
constexpr const wchar_t* kKnownPorts = L"knownServicePorts";
constexpr const wchar_t* kLocalAddresses = L"existingLaddrIP";
constexpr const wchar_t* kPublicPorts = L"publicSevicePorts";
constexpr const wchar_t* kPortsColumn = L"publicSevicePorts_column";
constexpr const wchar_t* kMaxInterval = L"maxInterval";
constexpr std::int32_t kDefaultMaxInterval = 1200;

// Returns the index-th entry in map order. The index is not checked, so callers first make sure
// the map holds more than index entries.
SchemaProperties& entry(CustomSchemaMap& schemas, std::size_t index) {
  return std::next(schemas.begin(), static_cast<std::ptrdiff_t>(index))->second;
}

Variant valueOf(const SchemaProperties& properties, const wchar_t* name, const Variant& fallback) {
  return getNamedValue(NamedValueList{properties}, name, fallback);
}

// The entries are moved into a list, changed, and moved back. Between those two moves properties
// is moved-from and must not be read.
void setValue(SchemaProperties& properties, const wchar_t* name, const Variant& value) {
  NamedValueList list{std::move(properties)};
  setNamedValue(list, name, value);
  properties = std::move(list.entries);
}

bool isTrue(const Variant& value) { return changeType(value, VT_BOOL).boolean(); }

// True while the family's copy of a type's list holds what the type's own file holds (a copy
// that cannot be read, or a type's file that cannot, tells nothing of a change).
bool holdsTheTypesList(const std::wstring& path, const std::wstring& typeFile, ListKind kind) {
  const std::optional<ListFile> copy = readListFile(path);
  // The type's original file sits in the built-in model types folder under the same file name as
  // the copy.
  const std::optional<ListFile> original = readListFile(concatPath(getBuiltinModelTypesFolder(), typeFile));
  return !copy || !original || sameListEntries(copy->values, original->values, kind);
}

// What a list's cell shows of its file: the type's own files (copied into the models folder
// under the names, and spellings, the type gave them) as the list they hold, "Known service
// ports (default list)" while they hold the type's values, "Known service ports (this family's
// own list)" once they were changed (an import, an edit); any other file by its name. The file
// itself is named on the editor.
std::wstring listCellText(const std::wstring& path, const wchar_t* title, ListKind kind) {
  // An empty path gives an empty cell.
  if (path.empty()) return L"";
  const std::wstring name = std::filesystem::path(toUtf8(path)).filename().wstring();
  // Names are compared case-insensitively, so a copy spelled in a different case still counts as
  // the type's own file.
  for (const std::wstring& own : FileSystemSimpleModelTree::portListFiles()) {
    if (QString::compare(toQString(name), toQString(own), Qt::CaseInsensitive) != 0) continue;
    const QString readable = toQString(title).toLower();
    const wchar_t* suffix =
        holdsTheTypesList(path, own, kind) ? training_text::kDefaultListSuffix : training_text::kOwnListSuffix;
    // Only the first letter stays uppercase: the title "Known Service Ports" becomes "Known
    // service ports", and then the default or own-list suffix is added.
    return fromQString(QString(readable.front().toUpper()) + readable.mid(1)) + suffix;
  }
  // Any other file is shown by its file name alone, with no suffix.
  return fromUtf8(std::filesystem::path(toUtf8(path)).filename().string());
}

// The second schema follows the first one's port list and use.
void syncSecondEntry(CustomSchemaMap& schemas) {
  // With fewer than two entries there is no second entry to follow the first.
  if (schemas.size() < 2) return;
  const SchemaProperties& first = entry(schemas, 0);
  SchemaProperties& second = entry(schemas, 1);
  setValue(second, kKnownPorts, valueOf(first, kKnownPorts, Variant()));
  // The use flag is stored as a two-byte integer, which becomes 0 when the first entry has none.
  setValue(second, kIsUsed, changeType(valueOf(first, kIsUsed, Variant(std::int16_t{0})), VT_I2));
}

bool itemExists(Dispatch& category, std::int32_t id) {
  // An item counts as present when getPropertyType answers for its id; any COM error means it is
  // absent.
  try {
    callMethod(category, L"getPropertyType", {Variant(id)});
    return true;
  } catch (const ComError&) {
    return false;
  }
}

// Hands the changed item to the schema; its answer, or nothing when the call failed.
Variant propertyChanged(Dispatch& schema, const ComPtr<Dispatch>& item) {
  try {
    return callMethod(schema, L"onPropertyChange", {Variant::fromDispatch(ComPtr<Unknown>(item))});
  } catch (const ComError&) {
    return Variant();
  }
}

// Shows the schema's lastError, when it has one, and says whether it did. A schema without
// lastError has none.
bool showedSchemaError(Dispatch& schema) {
  std::wstring error;
  try {
    error = toText(getProperty(schema, L"lastError"));
  } catch (const ComError&) {
    // A schema without lastError has no error to show.
  }
  // An empty lastError counts as no error, so nothing is shown.
  if (error.empty()) return false;
  userDialogs().showMessage(nullptr, MessageIcon::Warning, training_text::kInvalidPropertyValue, error);
  return true;
}

}  // namespace

AnalysisConfigurationController::AnalysisConfigurationController(ModelFamilyPtr family, std::wstring modelsFolder,
                                                                 SchemaBinding bind,
                                                                 std::function<bool(const orvane::ListFileEditing&)> editList)
    : family_(std::move(family)),
      modelsFolder_(std::move(modelsFolder)),
      bind_(std::move(bind)),
      editList_(std::move(editList)),
      columnValues_([this](const std::wstring& column) {
        // The default loader reads distinct values from the family's configuration at call time.
        // Because it captures this, it lives only as long as the controller.
        SourceDistinctValuesLoader loader(family_->configuration(), nullptr, nullptr);
        return loader.load(column).values;
      }) {}

CustomSchemaMap AnalysisConfigurationController::loadSchemas() const {
  // Every call reads the document again, so the handlers always start from the stored state, never
  // from a cached copy.
  CustomSchemaMap schemas;
  family_->configuration().document()->loadCustomSchemas(modelsFolder_, schemas);
  return schemas;
}

void AnalysisConfigurationController::saveSchemas(CustomSchemaMap& schemas) const {
  // Syncing runs before every save, so the stored second entry always mirrors the first one's port
  // list and use.
  syncSecondEntry(schemas);
  const SerializerPtr document = family_->configuration().document();
  document->saveCustomSchemas(modelsFolder_, schemas);
  document->commit();
}

ComPtr<Dispatch> AnalysisConfigurationController::popupAction() {
  // The popup callback holds only a weak reference, so it does not keep the controller alive.
  std::weak_ptr<DataFilterPopupHandler> handler =
      std::static_pointer_cast<AnalysisConfigurationController>(shared_from_this());
  return makeCom<DataFilterPopupCallback>(std::move(handler));
}

void AnalysisConfigurationController::AttachToSplitter(Dispatch& splitter) {
  // A family without a type name gets no analysis categories at all.
  if (!family_->hasTypeName()) return;
  const ComPtr<Dispatch> list = dispatchOf(getProperty(splitter, L"upperControl"));
  BuildCategories(*dispatchOf(getProperty(*list, L"categories")));
  callMethod(*list, L"RefreshNow");
}

std::int32_t AnalysisConfigurationController::setUpSchemaItems(Dispatch& schema, Dispatch& category,
                                                               const Variant& flag, std::int32_t first) {
  Variant result;
  try {
    // The flag is passed to the schema unchanged: 0 for the first schema, the scan category's use
    // for the third.
    result = callMethod(schema, L"setupConfigUI", {Variant::fromDispatch(ComPtr<Unknown>(&category)), flag});
  } catch (const ComError&) {
    // A failed call, like an empty answer, adds no ids and leaves the next free id unchanged.
    return first;
  }
  if (result.vt() == VT_EMPTY) return first;
  if (!(result.vt() & VT_ARRAY)) throw std::invalid_argument("Invalid argument passed to attach()");
  const SafeArray& items = result.array();
  if (items.dimensions() != 1) throw std::invalid_argument("Only one-dimensional arrays are supported");
  const auto count = static_cast<std::int32_t>(items.elementCount(1));
  // For first 2006 and a three-element array, ids 2006 to 2008 are checked. Each present id is
  // accepted and each missing one is warned about, and 2009 is returned even if some were missing.
  for (std::int32_t id = first; id < first + count; ++id) {
    if (itemExists(category, id)) {
      acceptedIds_.insert(id);
      continue;
    }
    const QString text = toQString(training_text::kSchemaItemMissing).arg(count).arg(id);
    userDialogs().showMessage(nullptr, MessageIcon::Warning, training_text::kSchemaItemsCaption, fromQString(text));
  }
  return first + count;
}

void AnalysisConfigurationController::BuildCategories(Dispatch& categories) {
  categories_ = ComPtr<Dispatch>(&categories);
  // Reset so a rebuild never keeps schemas or accepted ids from an earlier build.
  firstSchema_ = thirdSchema_ = nullptr;
  acceptedIds_.clear();
  const CustomSchemaMap schemas = loadSchemas();
  // With schemas, the ids run as follows. The category and placeholder both use 2001, then
  // internal interfaces 2002, known ports 2003, local addresses 2004, public ports 2005, and the
  // first schema's items from 2006. onClick relies on each list's path item sitting 3 ids above
  // its popup.
  std::int32_t id = kSequenceCategory;
  const ComPtr<Dispatch> sequence = addCategory(categories, id, training_text::kEnableSequenceAnalysis);
  putProperty(*sequence, L"showCheckbox", Variant::fromBool(true));
  // Unchecked by default; only a stored schema can check it.
  putProperty(*sequence, L"checked", Variant::fromBool(false));
  if (!schemas.empty()) {
    const auto& [moniker, properties] = *schemas.begin();
    firstSchema_ = bind_(ScriptObjectSettings{moniker, NamedValueList{properties}});
    const bool used = isTrue(valueOf(properties, kIsUsed, Variant(std::int16_t{0})));
    putProperty(*sequence, L"checked", Variant::fromBool(used));
    placeholderId_ = id;
    addStringItem(*sequence, id++, training_text::kPlaceholder, L"");
    enableStringProperty(*sequence, placeholderId_, false);
    // Records the popup's id in field and fills the cell from the list file named by the stored
    // value; with no value name the cell stays empty.
    const auto popup = [&](std::int32_t& field, const wchar_t* name, const wchar_t* value, ListKind kind, bool enabled) {
      field = id;
      addPopupItem(*sequence, id++, name,
                   value ? listCellText(toText(valueOf(properties, value, Variant(L""))), name, kind) : L"",
                   training_text::kEditButton, popupAction());
      enablePopupEditProperty(*sequence, field, enabled);
    };
    // Internal interfaces and local addresses are never editable here; known and public ports
    // become editable only while the schema is in use.
    popup(internalInterfacesId_, training_text::kInternalInterfaces, nullptr, ListKind::Addresses, false);
    popup(knownPortsId_, training_text::kKnownServicePorts, kKnownPorts, ListKind::Ports, used);
    popup(localAddressesId_, training_text::kExistingLocalAddresses, kLocalAddresses, ListKind::Addresses, false);
    popup(publicPortsId_, training_text::kPublicServicePorts, kPublicPorts, ListKind::Ports, used);
    firstScriptId_ = id;
    id = setUpSchemaItems(*firstSchema_, *sequence, Variant(std::int16_t{0}), id);
  }
  scanCategoryId_ = id;
  const ComPtr<Dispatch> scan = addCategory(categories, id, training_text::kIncludeScanAnalysis);
  putProperty(*scan, L"showCheckbox", Variant::fromBool(true));
  putProperty(*scan, L"Visible", Variant::fromBool(false));
  // The scan placeholder takes scanCategoryId_ itself, so the third schema's items start one id
  // above it. The value is set even without a third schema, so the id split in the handlers still
  // holds.
  secondScriptId_ = id + 1;
  if (schemas.size() >= 3) {
    // The third entry, index 2, is bound here; the second entry is never bound and only follows
    // the first through syncSecondEntry.
    const auto& [moniker, properties] = *std::next(schemas.begin(), 2);
    thirdSchema_ = bind_(ScriptObjectSettings{moniker, NamedValueList{properties}});
    const bool used = isTrue(valueOf(properties, kIsUsed, Variant(std::int16_t{0})));
    putProperty(*scan, L"checked", Variant::fromBool(used));
    addStringItem(*scan, id, training_text::kPlaceholder, L"");
    enableStringProperty(*scan, id, false);
    // The returned next id is not needed, since no items follow.
    setUpSchemaItems(*thirdSchema_, *scan, Variant::fromBool(used), secondScriptId_);
  }
}

void AnalysisConfigurationController::keepSchemaValues(Dispatch& schema, std::size_t index) {
  CustomSchemaMap schemas = loadSchemas();
  // An index beyond the stored entries leaves everything as it is.
  if (schemas.size() <= index) return;
  SchemaProperties& properties = entry(schemas, index);
  const Variant names = getProperty(schema, L"persistentProperties");
  // Copies every property that the schema lists in persistentProperties from the live schema into
  // the entry, overwriting earlier values with the same name.
  for (const Variant& name : names.array().data()) {
    const std::wstring text = toText(name);
    setValue(properties, text.c_str(), getProperty(schema, text));
  }
  saveSchemas(schemas);
}

bool AnalysisConfigurationController::OnCategoryChanged(const ComPtr<Dispatch>& category) {
  const std::int32_t id = uniqueIdOf(*category);
  const bool checked = toInt32(getProperty(*category, L"checked")) != 0;
  // Properties are enabled or disabled before any early return below, so the category's look
  // follows the checkbox even when nothing is stored.
  callMethod(*category, L"enableProperties", {Variant(std::int32_t{checked ? 1 : 0})});
  CustomSchemaMap schemas = loadSchemas();
  std::size_t index = 0;
  if (id == kSequenceCategory) {
    if (schemas.empty() || !firstSchema_) return false;
    // The first three script items are the lists' path items. They stay disabled because their
    // values come only through onClick.
    for (std::int32_t disabled : {firstScriptId_, firstScriptId_ + 1, firstScriptId_ + 2})
      if (itemExists(*category, disabled)) enablePathProperty(*category, disabled, false);
    enablePopupEditProperty(*category, localAddressesId_, false);
    enablePopupEditProperty(*category, internalInterfacesId_, false);
    enableStringProperty(*category, placeholderId_, false);
    putProperty(*firstSchema_, kIsUsed, Variant::fromBool(checked));
    // The third entry's use follows the sequence checkbox as well as its own category.
    if (thirdSchema_ && schemas.size() >= 3) setValue(entry(schemas, 2), kIsUsed, Variant::fromBool(checked));
  } else if (id == scanCategoryId_) {
    if (schemas.size() < 3) return false;
    index = 2;
    SchemaProperties& third = entry(schemas, 2);
    const std::int32_t interval =
        std::abs(changeType(valueOf(third, kMaxInterval, Variant(kDefaultMaxInterval)), VT_I4).i4());
    setValue(third, kMaxInterval, Variant(checked ? interval : -interval));
    enableStringProperty(*category, scanCategoryId_, false);
  } else {
    return false;
  }
  // The entry whose use is stored is index 0 for the sequence category and index 2 for the scan
  // category.
  setValue(entry(schemas, index), kIsUsed, Variant::fromBool(checked));
  saveSchemas(schemas);
  return true;
}

bool AnalysisConfigurationController::scanItemChanged(const ComPtr<Dispatch>& item) {
  const std::int32_t id = uniqueIdOf(*item);
  // Only accepted ids at or above secondScriptId_ belong to the third schema.
  if (!thirdSchema_ || id < secondScriptId_ || !acceptedIds_.count(id)) return false;
  const Variant answer = propertyChanged(*thirdSchema_, item);
  // A refused value is put back by the schema itself: nothing changed to keep.
  if (showedSchemaError(*thirdSchema_)) return false;
  keepSchemaValues(*thirdSchema_, 2);
  // True only when the schema answered and its answer converts to true; a failed call gives an
  // empty answer and so false.
  return answer.vt() != VT_EMPTY && isTrue(answer);
}

bool AnalysisConfigurationController::OnPathChanged(const ComPtr<Dispatch>& item) {
  const std::int32_t id = uniqueIdOf(*item);
  // Only accepted ids below secondScriptId_ belong to the first schema.
  if (!firstSchema_ || id >= secondScriptId_ || !acceptedIds_.count(id)) return false;
  const Variant answer = propertyChanged(*firstSchema_, item);
  // A shown error returns true here, without storing anything.
  if (showedSchemaError(*firstSchema_)) return true;
  keepSchemaValues(*firstSchema_, 0);
  return answer.vt() != VT_EMPTY && isTrue(answer);
}

void AnalysisConfigurationController::onClick(std::wstring& out, const std::wstring& in, std::int32_t propertyId) {
  // Early returns keep the cell's text: for internal interfaces, which has no file, and before
  // BuildCategories has run.
  out = in;
  if (propertyId == internalInterfacesId_ || !categories_) return;
  struct List {
    std::int32_t id;
    const wchar_t* value;
    const wchar_t* title;
    ListKind kind;
  };
  const List lists[] = {{knownPortsId_, kKnownPorts, training_text::kKnownServicePorts, ListKind::Ports},
                        {localAddressesId_, kLocalAddresses, training_text::kExistingLocalAddresses, ListKind::Addresses},
                        {publicPortsId_, kPublicPorts, training_text::kPublicServicePorts, ListKind::Ports}};
  const List* list = nullptr;
  for (const List& l : lists)
    if (l.id == propertyId) list = &l;
  // From here on, an unknown id or a family without schemas leaves the cell empty.
  out.clear();
  CustomSchemaMap schemas = loadSchemas();
  if (!list || schemas.empty()) return;
  // The list's path item sits 3 ids above its popup: known ports 2003 maps to 2006.
  const std::int32_t pathId = propertyId + 3;
  // The schema's own path item takes the list's file: the schema reads the file and says
  // whether it will use it.
  const auto givePath = [&](const std::wstring& path) {
    if (!acceptedIds_.count(pathId)) return;
    const ComPtr<Dispatch> sequence = findCategory(*categories_, kSequenceCategory);
    const ComPtr<Dispatch> pathItem = dispatchOf(callMethod(*sequence, L"findPathProperty", {Variant(pathId)}));
    putProperty(*pathItem, L"value", Variant(path));
    // Routing through OnPathChanged lets the schema read the file and stores what it keeps.
    OnPathChanged(pathItem);
  };
  const auto existing = [](const std::wstring& path) {
    std::error_code ignored;
    // The error_code overload means an unreadable path yields false rather than throwing.
    return !path.empty() && std::filesystem::is_regular_file(toUtf8(path), ignored);
  };
  std::wstring path = toText(valueOf(schemas.begin()->second, list->value, Variant(L"")));
  // With no usable file, the user chooses one and the schema receives it. The path is then read
  // back from what the schema stored, and if that is still not a regular file the cell stays
  // empty.
  if (!existing(path)) {
    const std::optional<std::wstring> chosen =
        userDialogs().chooseOpenFile(nullptr, list->title, path, training_text::kImportFilter);
    if (!chosen) return;
    givePath(*chosen);
    schemas = loadSchemas();
    if (schemas.empty()) return;
    path = toText(valueOf(schemas.begin()->second, list->value, Variant(L"")));
    if (!existing(path)) return;
  }
  orvane::ListFileEditing editing{path, list->kind, list->title, {}, {}};
  ModelFamilyConfig& config = family_->configuration();
  // Only the two port lists get default values; local addresses get none.
  if (propertyId == knownPortsId_) config.loadDefaultKnownPorts(editing.defaults);
  if (propertyId == publicPortsId_) config.loadDefaultPublicPorts(editing.defaults);
  // A port list offers the named column's values when the schema names one; it still holds
  // ports only, as its readers take nothing else.
  const std::wstring column = toText(valueOf(schemas.begin()->second, kPortsColumn, Variant(L"")));
  if (list->kind == ListKind::Ports && !column.empty()) editing.choices = columnValues_(column);
  // An accepted edit hands the same path back, so the schema reads the changed file again.
  if (editList_(editing)) givePath(path);
  // Recomputed after editing, so the suffix shows whether the file now differs from the type's
  // list.
  out = listCellText(path, list->title, list->kind);
}

// Replaces the default loader for every later port-list edit.
void AnalysisConfigurationController::setColumnValues(ColumnValues values) { columnValues_ = std::move(values); }

}  // namespace orvane
