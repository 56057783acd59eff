// Model documents (family files and trained clusters): any bytes as a document. Each section
// loads or is refused with an exception, never a crash; every section that loaded is saved
// into a new document, must load from there, and saving what that gives must write the same
// text again.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "analysis/store/xml_serializer.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

// What one document gave, section by section; a section that failed to load is left out.
// Statistics point into columns, so a record stays where it was made.
struct Sections {
  Sections() = default;
  Sections(const Sections&) = delete;
  Sections& operator=(const Sections&) = delete;

  ModelColumns columns;
  bool hasColumns = false;
  SequenceSettings sequence;
  bool hasSequence = false;
  TrainingSettings training;
  bool hasTraining = false;
  EventFilterClausePtr filter;
  bool hasFilter = false;
  EventRuleList rules;
  bool hasRules = false;
  CustomSchemaMap schemas;
  bool hasSchemas = false;
  ModelStatistics statistics;
  bool hasStatistics = false;
  LearningResults results;
  CompiledEventList basis;
  bool hasBasis = false;
  PrecedentSet precedents;
  bool hasPrecedents = false;
  std::vector<std::pair<std::int32_t, Properties3D>> views;
};

// Runs one load; a refusal is what bad input may get, anything that is no exception of the
// library's kinds ends the run.
template <typename Load>
bool tryLoad(Load load) {
  try {
    load();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The chart numbers of the Properties3D_<n> sections the document holds.
std::vector<std::int32_t> chartNumbers(XmlSerializer& document) {
  std::vector<std::int32_t> charts;
  for (const XmlNode child : document.documentElement().children()) {
    const std::string name = child.name();
    const std::string prefix = "Properties3D_";
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size() || name.size() > prefix.size() + 9)
      continue;
    std::int32_t n = 0;
    bool digits = true;
    for (std::size_t i = prefix.size(); i < name.size() && digits; ++i) {
      digits = name[i] >= '0' && name[i] <= '9';
      n = n * 10 + (name[i] - '0');
    }
    if (digits && charts.size() < 8) charts.push_back(n);
  }
  return charts;
}

// Statistics of fewer columns than the model has load with the last columns fresh, as a
// training leaves them before it has counted anything; only a training saves such columns, once
// it has finalised them, so their round trip is not tried.
bool finalised(const ModelStatistics& statistics) {
  for (const ColumnStatistics& c : statistics)
    if (c.column && c.column->isDiscrete() && !c.column->useSmartStrings &&
        c.probabilities.size() < static_cast<std::size_t>(c.dictionary.size()) + 1)
      return false;
  return true;
}

void loadAll(XmlSerializer& document, Sections& s) {
  const std::wstring folder = fromUtf8(fuzz::scratchFolder());
  s.hasColumns = tryLoad([&] { document.loadModelColumns(s.columns); });
  if (!s.hasColumns) s.columns.clear();
  s.hasSequence = tryLoad([&] { document.loadSequenceSettings(s.sequence); });
  s.hasTraining = tryLoad([&] { document.loadTrainingSettings(s.training); });
  s.hasFilter = tryLoad([&] { document.loadTrainingFilters(s.filter, s.columns, nullptr); });
  s.hasRules = tryLoad([&] { document.loadTrainingRules(s.rules, s.columns, nullptr); });
  s.hasSchemas = tryLoad([&] { document.loadCustomSchemas(folder, s.schemas); });
  s.hasStatistics = tryLoad([&] { document.loadModelStatistics(s.columns, s.statistics, false); }) &&
                    finalised(s.statistics);
  if (s.hasStatistics) s.hasBasis = tryLoad([&] { document.loadBasisEventsList(s.statistics, s.results, s.basis); });
  s.hasPrecedents = tryLoad([&] { document.loadPrecedents(s.precedents); });
  for (const std::int32_t chart : chartNumbers(document)) {
    Properties3D view;
    if (tryLoad([&] { document.loadProperties3D(chart, view); })) s.views.emplace_back(chart, view);
  }
}

// Writes every section that loaded; what loaded must save.
void saveAll(XmlSerializer& document, const Sections& s) {
  const std::wstring folder = fromUtf8(fuzz::scratchFolder());
  try {
    if (s.hasColumns) document.saveModelColumns(s.columns);
    if (s.hasSequence) document.saveSequenceSettings(s.sequence);
    if (s.hasTraining) document.saveTrainingSettings(s.training);
    if (s.hasFilter) document.saveTrainingFilters(s.filter);
    if (s.hasRules) document.saveTrainingRules(s.rules);
    if (s.hasSchemas) document.saveCustomSchemas(folder, s.schemas);
    if (s.hasStatistics) document.saveModelStatistics(s.statistics);
    if (s.hasBasis)
      document.saveBasisEventsList(s.results, s.basis, s.statistics, s.results.xweights, s.results.yweights,
                                   s.results.zweights);
    if (s.hasPrecedents) document.savePrecedents(s.precedents);
    for (const auto& [chart, view] : s.views) document.saveProperties3D(chart, view);
  } catch (const std::exception& e) {
    fuzz::fail("a section that loaded cannot be saved:", fromUtf8(e.what()));
  }
}

// Which sections loaded, as a text such as "columns sequence -training ...".
std::wstring loadedSections(const Sections& s) {
  const std::pair<bool, const wchar_t*> flags[] = {
      {s.hasColumns, L"columns"},     {s.hasSequence, L"sequence"},     {s.hasTraining, L"training"},
      {s.hasFilter, L"filter"},       {s.hasRules, L"rules"},           {s.hasSchemas, L"schemas"},
      {s.hasStatistics, L"statistics"}, {s.hasBasis, L"basis"},       {s.hasPrecedents, L"precedents"}};
  std::wstring text;
  for (const auto& [loaded, name] : flags) text += (loaded ? L" " : L" -") + std::wstring(name);
  return text + L" views:" + std::to_wstring(s.views.size());
}

// Every section that loaded from the input loads from the copy. A section that the input did
// not give may load from the copy (some sections read as empty when they are absent); it is
// not saved again, so both copies hold the same sections.
void requireSameSections(const Sections& first, Sections& again) {
  bool* const flags[] = {&again.hasColumns, &again.hasSequence, &again.hasTraining, &again.hasFilter,
                         &again.hasRules,   &again.hasSchemas,  &again.hasStatistics, &again.hasBasis,
                         &again.hasPrecedents};
  const bool loadedFirst[] = {first.hasColumns, first.hasSequence, first.hasTraining, first.hasFilter,
                              first.hasRules,   first.hasSchemas,  first.hasStatistics, first.hasBasis,
                              first.hasPrecedents};
  const std::wstring before = loadedSections(again);
  bool same = first.views.size() == again.views.size();
  for (std::size_t i = 0; i < std::size(flags); ++i) {
    same = same && (!loadedFirst[i] || *flags[i]);
    *flags[i] = *flags[i] && loadedFirst[i];
  }
  if (!same) fuzz::fail("a section saved from a loaded one does not load again:", loadedSections(first) + L" /" + before);
}

std::string documentText(XmlSerializer& document) {
  struct Collect : pugi::xml_writer {
    std::string text;
    void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
  } out;
  document.dom().save(out, "", pugi::format_raw);
  return out.text;
}

}  // namespace
}  // namespace orvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  const std::wstring path =
      fuzz::writeScratchFile("model.xml", std::string_view(reinterpret_cast<const char*>(data), size));
  std::unique_ptr<XmlSerializer> input;
  try {
    input = std::make_unique<XmlSerializer>(path, false, false);
  } catch (const std::exception&) {
    return 0;  // not a document: refused with its load error
  }
  Sections first;
  loadAll(*input, first);

  // Documents in memory only: nothing is committed, so no file is written.
  XmlSerializer copy(fromUtf8(fuzz::scratchFolder() + "/copy.xml"), true, false);
  saveAll(copy, first);
  Sections again;
  loadAll(copy, again);
  requireSameSections(first, again);
  XmlSerializer copyAgain(fromUtf8(fuzz::scratchFolder() + "/copy-again.xml"), true, false);
  saveAll(copyAgain, again);
  const std::string once = documentText(copy);
  const std::string twice = documentText(copyAgain);
  if (once != twice) fuzz::fail("saving the sections read back writes another document:", fromUtf8(once + "\n" + twice));
  return 0;
}
