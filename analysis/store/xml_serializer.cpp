// XmlSerializer: the document and the model-definition sections.
#include "analysis/store/xml_serializer.h"

#include <filesystem>
#include <optional>
#include <set>

#include "analysis/filter/filter_xml.h"
#include "analysis/store/model_column_binder.h"
#include "analysis/store/own_folder_paths.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/path.h"
#include "platform/oleaut/text_case.h"
#include "platform/script/component_file_name.h"
#include "platform/win32/path_below_folder.h"
#include "platform/xml/variant_element.h"
#include "platform/xml/xml_element.h"

namespace orvane {
namespace {

// True when text begins with prefix, compared without case; the size check makes a text shorter
// than the prefix fail. For example, "Script:a.wsc" matches "script:".
bool startsWithIgnoringCase(const std::wstring& text, std::wstring_view prefix) {
  return text.size() >= prefix.size() && equalNoCase(std::wstring_view(text).substr(0, prefix.size()), prefix);
}

namespace fs = std::filesystem;

// The path below folder that path names (a relative one taken from folder), judged by its own
// components as the script host judges it, or nothing when it lies elsewhere or climbs.
std::optional<fs::path> pathInside(const std::wstring& folder, const fs::path& path) {
  // The folder comes as a wide string and is converted through UTF-8 so that it joins with paths
  // built the same way.
  const fs::path base(toUtf8(folder));
  // A relative path is taken from the folder, and an absolute one is judged as it stands.
  std::optional<fs::path> inside = pathBelowFolder(path.is_absolute() ? path : base / path, base);
  // A path that names the folder itself yields an empty relative path, and that path is refused:
  // only something strictly below the folder counts.
  if (inside && inside->empty()) return std::nullopt;
  return inside;
}

// The stored form of a schema moniker: its script path relative to the model folder when it
// lies inside it, its full path otherwise.
std::wstring progIdOf(const std::wstring& modelFolder, const std::wstring& moniker) {
  // Drops the seven characters of a "script:" prefix in any case. For example, "Script:C:/m/s.wsc"
  // becomes "C:/m/s.wsc", and a moniker without the prefix is used whole.
  const std::wstring path = startsWithIgnoringCase(moniker, L"script:") ? moniker.substr(7) : moniker;
  const auto inside = pathInside(modelFolder, fs::path(toUtf8(path)));
  // Inside the folder the relative form is stored (for example "sub/s.wsc"), so the document stays
  // usable when the model folder moves; outside it the full path is stored unchanged.
  return inside ? fromUtf8(inside->string()) : path;
}

}  // namespace

// Returns the full script path named through modelFolder, or an empty string when progId cannot be
// used. Callers treat empty as "script not available".
std::wstring resolveSchemaScript(const std::wstring& modelFolder, const std::wstring& progId) {
  std::wstring relative = progId;
  for (wchar_t& c : relative)
    if (c == L'\\') c = L'/';  // documents written on Windows
  // Only relative progIds are resolved. An empty one, a rooted one ("/x.wsc") or one with a drive
  // letter ("C:/x.wsc", colon second) gives nothing, so a document cannot point outside the folder
  // by an absolute path.
  if (relative.empty() || relative[0] == L'/' || (relative.size() > 1 && relative[1] == L':')) return {};
  // A progId that climbs, such as "../x.wsc", is refused here.
  const auto inside = pathInside(modelFolder, fs::path(toUtf8(relative)));
  if (!inside) return {};
  // Named through the folder as the caller spells it, so that the script host finds it inside
  // its roots also where a link of the tree leads to another disk.
  const fs::path script = fs::path(toUtf8(modelFolder)) / *inside;
  std::error_code error;
  // The error_code overloads never throw. canonical fails on a missing file, and a folder or other
  // non-regular file is refused, so both give an empty result.
  const fs::path real = fs::canonical(script, error);
  if (error || !fs::is_regular_file(real, error)) return {};
  // The document may come from someone else: it names code only in a component file, never
  // in one of the folder's data files (judged on the file itself, after links).
  return isScriptComponentFileName(fromUtf8(real.string())) ? fromUtf8(script.string()) : std::wstring();
}

// The root name "MiningModel" is handed to the document base; a document opened with create is not
// checked below.
XmlSerializer::XmlSerializer(const std::wstring& path, bool create, bool failIfExists)
    : XmlDocument(path, create, failIfExists, L"MiningModel") {
  // A file of the store may come from someone else: one that holds another kind of document is
  // damaged as a model, whatever it holds, and nothing of it is read.
  const std::string root = documentElement().name();
  // The root name is compared exactly, with case; any other root, such as a family file's, makes
  // loading fail.
  if (create || root == "MiningModel") return;
  const std::string reason = "The document element is <" + root + ">, not the <MiningModel> of a model document";
  // The failure carries the path and the reason both inside its message and as separate values,
  // with 0 as its last argument.
  throw xml_load_error("Loading XML from [" + toUtf8(path) + "] produced the error " + reason + "\n", path, reason,
                       0);
}

// Saves the whole document; nothing is written before this call.
void XmlSerializer::commit() { save(); }

// The section is emptied and rebuilt in the order of columns, so a removed column leaves no stale
// element behind.
void XmlSerializer::saveModelColumns(const ModelColumns& columns) {
  XmlNode section = ensureChildElement(root(), L"ModelColumns");
  removeAllChildren(section);
  for (const ColumnDefinition& d : columns) {
    XmlElement e(appendChildElement(section, L"ColumnDefinition"));
    e.ensureAttribute(L"type").setLong(d.type);
    e.ensureAttribute(L"name").setString(d.name);
    e.ensureAttribute(L"weight").setFloat(d.weight);
    e.ensureAttribute(L"sigmaPower").setLong(d.sigmaPower);
    e.ensureAttribute(L"discreteAlgorithm").setLong(d.discreteAlgorithm);
    e.ensureAttribute(L"rangeNumber").setLong(d.rangeNumber);
    e.ensureAttribute(L"useSmartStrings").setBool(d.useSmartStrings);
    // The smart-string attributes exist only when useSmartStrings is set, and the loader reads
    // them under the same condition.
    if (!d.useSmartStrings) continue;
    e.ensureAttribute(L"stringDelimiters").setString(d.stringDelimiters);
    e.ensureAttribute(L"sortedParts").setBool(d.sortedParts);
    e.ensureAttribute(L"maxLength").setLong(d.maxLength);
    e.ensureAttribute(L"caseSensitive").setBool(d.caseSensitive);
    // Fixed counts: two weights and four coefficients; the loader uses the same counts.
    e.writeFloatArray(L"stringAlgorithmWeights", d.stringAlgorithmWeights, 2);
    e.writeFloatArray(L"stringAlgorithmCoeffs", d.stringAlgorithmCoeffs, 4);
  }
}

// Fills a local list and assigns it only at the end, so a missing or unconvertible attribute
// throws and leaves columns as they were. Elements are gathered from anywhere below the root, in
// document order.
void XmlSerializer::loadModelColumns(ModelColumns& columns) {
  ModelColumns loaded;
  for (const XmlNode& node : descendantElements(root(), L"ColumnDefinition")) {
    const XmlElement e(node);
    ColumnDefinition d;
    d.type = e.attribute(L"type").getMiningDataType();
    d.name = e.attribute(L"name").getString();
    d.weight = e.attribute(L"weight").getFloat();
    d.sigmaPower = e.attribute(L"sigmaPower").getStandardPowerDegrees();
    // kindFactor is not stored: it is derived from the type on each load.
    d.kindFactor = defaultKindFactor(d.type);
    d.discreteAlgorithm = e.attribute(L"discreteAlgorithm").getDiscretizationAlgorithm();
    d.rangeNumber = e.attribute(L"rangeNumber").getLong();
    d.useSmartStrings = e.attribute(L"useSmartStrings").getBool();
    if (d.useSmartStrings) {
      d.stringDelimiters = e.attribute(L"stringDelimiters").getString();
      // A lone blank was stored quoted.
      if (d.stringDelimiters == L"' '") d.stringDelimiters = L" ";
      d.sortedParts = e.attribute(L"sortedParts").getBool();
      d.maxLength = e.attribute(L"maxLength").getLong();
      d.caseSensitive = e.attribute(L"caseSensitive").getBool();
      e.readFloatArray(L"stringAlgorithmWeights", d.stringAlgorithmWeights, 2);
      e.readFloatArray(L"stringAlgorithmCoeffs", d.stringAlgorithmCoeffs, 4);
    }
    loaded.push_back(std::move(d));
  }
  columns = std::move(loaded);
}

void XmlSerializer::saveSequenceSettings(const SequenceSettings& s) {
  // Attributes are overwritten in place on the existing or new section.
  XmlElement e(ensureChildElement(root(), L"SequenceSettings"));
  e.ensureAttribute(L"isTrivial").setBool(s.isTrivial);
  e.ensureAttribute(L"maxLength").setLong(s.maxLength);
  e.ensureAttribute(L"useDataSorting").setBool(s.useDataSorting);
  e.ensureAttribute(L"maximalRowSpread").setLong(s.maximalRowSpread);
  e.ensureAttribute(L"timeColumnName").setString(s.timeColumnName);
  e.ensureAttribute(L"minimalSecondsBetweenEvents").setLong(s.minimalSecondsBetweenEvents);
  e.ensureAttribute(L"maximalSecondsBetweenEvents").setLong(s.maximalSecondsBetweenEvents);
  XmlNode grouping = ensureChildElement(e.node(), L"Grouping");
  // The grouping list is cleared before being written, so its order and contents follow
  // s.groupingColumns exactly.
  removeAllChildren(grouping);
  for (const std::wstring& name : s.groupingColumns)
    XmlElement(appendChildElement(grouping, L"Column")).ensureAttribute(L"name").setString(name);
}

void XmlSerializer::loadSequenceSettings(SequenceSettings& settings) {
  const XmlElement e(requireChildElement(root(), L"SequenceSettings"));
  // Starts from a copy of the caller's settings and assigns back only after every read has
  // succeeded, so a failure leaves settings untouched.
  SequenceSettings s = settings;
  s.isTrivial = e.attribute(L"isTrivial").getBool();
  s.maxLength = e.attribute(L"maxLength").getLong();
  s.useDataSorting = e.attribute(L"useDataSorting").getBool();
  s.maximalRowSpread = e.attribute(L"maximalRowSpread").getLong();
  s.timeColumnName = e.attribute(L"timeColumnName").getString();
  s.minimalSecondsBetweenEvents = e.attribute(L"minimalSecondsBetweenEvents").getLong();
  s.maximalSecondsBetweenEvents = e.attribute(L"maximalSecondsBetweenEvents").getLong();
  for (const XmlNode& column : descendantElements(e.node(), L"Column"))
    s.groupingColumns.push_back(XmlElement(column).attribute(L"name").getString());
  settings = std::move(s);
}

void XmlSerializer::saveTrainingSettings(const TrainingSettings& s) {
  // Every field is written as a plain number or flag; the typed getters used when loading convert
  // them back.
  XmlElement e(ensureChildElement(root(), L"TrainingSettings"));
  e.ensureAttribute(L"kernelVariety").setLong(s.kernelVariety);
  e.ensureAttribute(L"kernelAlgorithm").setLong(s.kernelAlgorithm);
  e.ensureAttribute(L"algorithmType").setLong(s.algorithmType);
  e.ensureAttribute(L"basisEventCount").setLong(s.basisEventCount);
  e.ensureAttribute(L"maxIterationsNum").setLong(s.maxIterationsNum);
  e.ensureAttribute(L"maxOptimizationPrecision").setFloat(s.maxOptimizationPrecision);
  e.ensureAttribute(L"maxTrainingEvents").setLong(s.maxTrainingEvents);
  e.ensureAttribute(L"samplingPercentage").setFloat(s.samplingPercentage);
  e.ensureAttribute(L"holdoutPercentage").setFloat(s.holdoutPercentage);
  e.ensureAttribute(L"numericPower").setLong(s.numericPower);
  e.ensureAttribute(L"discretePower").setLong(s.discretePower);
}

void XmlSerializer::loadTrainingSettings(TrainingSettings& settings) {
  const XmlElement e(requireChildElement(root(), L"TrainingSettings"));
  // A fresh object with all fields read, so nothing of the caller's earlier settings survives a
  // successful load.
  TrainingSettings s;
  s.kernelVariety = e.attribute(L"kernelVariety").getKernelVariety();
  s.kernelAlgorithm = e.attribute(L"kernelAlgorithm").getKernelAlgorithm();
  s.algorithmType = e.attribute(L"algorithmType").getLearningAlgorithm();
  s.basisEventCount = e.attribute(L"basisEventCount").getLong();
  s.maxIterationsNum = e.attribute(L"maxIterationsNum").getLong();
  s.maxOptimizationPrecision = e.attribute(L"maxOptimizationPrecision").getFloat();
  s.maxTrainingEvents = e.attribute(L"maxTrainingEvents").getLong();
  s.samplingPercentage = e.attribute(L"samplingPercentage").getFloat();
  s.holdoutPercentage = e.attribute(L"holdoutPercentage").getFloat();
  s.numericPower = e.attribute(L"numericPower").getStandardPowerDegrees();
  s.discretePower = e.attribute(L"discretePower").getStandardPowerDegrees();
  settings = s;
}

void XmlSerializer::saveTrainingFilters(EventFilterClausePtr filter) {
  XmlNode section = ensureChildElement(root(), L"TrainingFilters");
  // A null filter leaves the section present but empty, and the loader then finds no clause.
  if (!filter) {
    removeAllChildren(section);
    return;
  }
  // Written beside the section first, so a filter that cannot be stored keeps the old one.
  pugi::xml_document scratch;
  // If saveEventFilterClause throws, only the scratch document holds partial output, and the
  // stored section is unchanged.
  XmlNode holder = scratch.append_child("holder");
  saveEventFilterClause(holder, filter);
  removeAllChildren(section);
  // Copies the clause element the save produced, not the holder around it.
  section.append_copy(holder.first_child());
}

void XmlSerializer::loadTrainingFilters(EventFilterClausePtr& filter, const ModelColumns& columns,
                                        const RawColumnSet* rawColumns) {
  const XmlNode clause = childElement(childElement(root(), L"TrainingFilters"), L"EventFilterClause");
  // With no section or no clause, filter is left as the caller passed it rather than reset.
  if (!clause) return;
  // Column names in the clause are bound against the model columns and, when given, the raw
  // columns.
  filter = loadEventFilterClause(clause, ModelColumnBinder(columns, rawColumns));
}

void XmlSerializer::saveTrainingRules(const EventRuleList& rules) {
  saveEventRules(ensureChildElement(root(), L"TrainingRules"), rules);
}

void XmlSerializer::loadTrainingRules(EventRuleList& rules, const ModelColumns& columns,
                                      const RawColumnSet* rawColumns) {
  EventRuleList loaded;
  const XmlNode section = childElement(root(), L"TrainingRules");
  // A document without the section loads an empty rule list, replacing the caller's.
  if (section) loadEventRules(section, ModelColumnBinder(columns, rawColumns), loaded);
  rules = std::move(loaded);
}

void XmlSerializer::saveCustomSchemas(const std::wstring& modelFolder, const CustomSchemaMap& schemas) {
  // Every property value is checked before the section is touched, so an unstorable value throws
  // with the stored schemas intact.
  for (const auto& [moniker, properties] : schemas)
    for (const auto& property : properties) checkStorableVariant(property.second);
  XmlNode section = ensureChildElement(root(), L"CustomSchemas");
  // Schemas whose script is missing now were never loaded, so the map cannot hold them: they
  // are kept for the day the script is back, unless the map stores the same progId.
  std::set<std::wstring> written;
  // Holds the stored form of each progId being written, which is the same form compared below.
  for (const auto& entry : schemas) written.insert(progIdOf(modelFolder, entry.first));
  pugi::xml_document kept;
  for (const XmlNode& schema : descendantElements(section, L"CustomSchema")) {
    const std::wstring progId = XmlElement(schema).readString(L"progId", L"");
    // An old entry is kept only when its progId is not empty, its script no longer resolves and
    // the map does not rewrite it. For example, with stored "a.wsc" (script missing) and "b.wsc",
    // and a map holding only b, both a and b end up in the section.
    if (!progId.empty() && resolveSchemaScript(modelFolder, progId).empty() && !written.count(progId))
      kept.append_copy(schema);
  }
  removeAllChildren(section);
  for (const auto& [moniker, properties] : schemas) {
    XmlElement schema(appendChildElement(section, L"CustomSchema"));
    schema.ensureAttribute(L"progId").setString(progIdOf(modelFolder, moniker));
    for (const auto& [name, value] : properties) {
      XmlElement property(appendChildElement(schema.node(), L"Properties"));
      property.ensureAttribute(L"name").setString(name);
      writeVariantValue(property.node(), value);
    }
  }
  // Kept entries go after the rewritten ones.
  for (const XmlNode& schema : kept.children()) section.append_copy(schema);
}

void XmlSerializer::loadCustomSchemas(const std::wstring& modelFolder, CustomSchemaMap& schemas) {
  CustomSchemaMap loaded;
  std::vector<std::wstring> skipped;
  const XmlNode section = childElement(root(), L"CustomSchemas");
  // A family file's own folder is beside it under its name: the port lists its schemas read.
  const std::wstring& file = path();
  // For "C:/f/fam.xml" this gives "C:/f/fam". A path not ending in lower-case ".xml" gives an
  // empty folder, and no string value is rewritten.
  const std::wstring ownFolder =
      file.size() > 4 && file.compare(file.size() - 4, 4, L".xml") == 0 ? file.substr(0, file.size() - 4) : L"";
  for (const XmlNode& node : descendantElements(section, L"CustomSchema")) {
    const XmlElement schema(node);
    const std::wstring progId = schema.attribute(L"progId").getString();
    const std::wstring script = resolveSchemaScript(modelFolder, progId);
    if (script.empty()) {
      // A schema whose script cannot be resolved is not loaded; its progId is recorded so that the
      // caller can report it.
      skipped.push_back(progId);
      continue;
    }
    // Keyed by the resolved full path, so two progIds naming the same script merge their
    // properties under one key.
    SchemaProperties& properties = loaded[L"script:" + script];
    for (const XmlNode& property : descendantElements(node, L"Properties")) {
      Variant value = readVariantValue(property);
      if (value.vt() == VT_BSTR && !ownFolder.empty()) {
        const std::wstring place = pathInOwnFolder(value.bstr(), ownFolder);
        // A string is replaced only when pathInOwnFolder maps it to a different place; other
        // strings and non-string values load as stored.
        if (place != value.bstr()) value = Variant(place);
      }
      properties.emplace_back(XmlElement(property).attribute(L"name").getString(), std::move(value));
    }
  }
  schemas = std::move(loaded);
  // Set only after the whole section has loaded, together with schemas.
  skippedSchemas_ = std::move(skipped);
}

}  // namespace orvane
