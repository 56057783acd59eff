// The "Report Settings" page of a cluster's results view: filling it from the report's settings,
// reading it back, and the changes of its items.
#include <algorithm>
#include <stdexcept>

#include "analysis/datasource/source_factory.h"
#include "analysis/filter/filter_as_text_visitor.h"
#include "console/pages/results/classif_results_controller.h"
#include "console/pages/data_source/data_source_controller.h"
#include "console/pages/common/page_items.h"
#include "console/pages/common/page_numbers.h"
#include "console/pages/common/property_access.h"
#include "console/pages/results/results_strings.h"
#include "console/pages/results/severity_thresholds.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/text_case.h"

namespace orvane {
namespace {

using C = ClassifResultsController;
namespace text = results_text;

// Listed source columns: the column items may not reach the first settings item.
constexpr std::int32_t kMaxListedColumns = C::kLastColumnItem - C::kFirstColumnItem;
// Severity items run upward from 2010, one for each entry of the settings' severities; with the
// four named levels they end at 2013, just below kExhaustiveItem, which OnBoolChanged relies on.
constexpr std::int32_t kFirstSeverityItem = C::kCriticalItem;

// Case-insensitive, so a stored column name that differs only in case still ticks its item.
bool holds(const std::vector<std::wstring>& names, const std::wstring& name) {
  return std::any_of(names.begin(), names.end(), [&](const std::wstring& n) { return equalNoCase(n, name); });
}

std::wstring numberText(float value) { return floatText(value); }

std::int32_t itemCount(Dispatch& category) { return toInt32(getProperty(category, L"count")); }

}  // namespace

// The settings are loaded even when the report has no data source yet; then the page stays
// unfilled and RefillPageIfNeeded tries again later. With an unavailable source the field list is
// empty and only "DistinctCounter" is listed.
void ClassifResultsController::FillPage(Dispatch& categories) {
  categories_ = ComPtr<Dispatch>(&categories);
  loadSettings(settings_);
  DataSourceDescription description;
  if (!config().loadDataSourceFor(description, false, report_.get()).first) return;
  pageUnfilled_ = false;
  const FieldDescriptors fields = isDataSourceAvailable(description) ? getDataSourceFields(description) : FieldDescriptors();
  LoadModelColumns();
  // An empty stored list means every model column: with model columns A and B it becomes {A, B},
  // only in memory, before the items are ticked.
  if (settings_.includedColumns.empty())
    for (const ColumnDefinition& column : modelColumns_) settings_.includedColumns.push_back(column.name);
  addColumnItems(categories, fields);
  // includeOfSettings is passed because the "Other Settings" category that
  // IncludePrincipalVariables would read is added only afterwards.
  applyColumnsOfPage(includeOfSettings(), false);
  addSettingItems(categories);
}

void ClassifResultsController::addColumnItems(Dispatch& categories, const FieldDescriptors& fields) {
  const ComPtr<Dispatch> columns = addCategory(categories, kColumnsCategory, text::kReportColumns);
  // At most 1000 source columns are listed: with 1200 fields the items are 1000 to 1999 and
  // "DistinctCounter" takes 2000; with 3 fields "DistinctCounter" takes 1003. It is always the
  // last item, which enableForExhaustiveSearch relies on.
  const std::int32_t listed = std::min(static_cast<std::int32_t>(fields.size()), kMaxListedColumns);
  for (std::int32_t i = 0; i < listed; ++i) {
    const std::wstring& name = fields[static_cast<std::size_t>(i)].name;
    addTwoWayBool(*columns, kFirstColumnItem + i, name, holds(settings_.includedColumns, name), text::kDoNotShow,
                  text::kShow);
  }
  addTwoWayBool(*columns, kFirstColumnItem + listed, text::kDistinctCounter,
                holds(settings_.includedColumns, text::kDistinctCounter), text::kDoNotShow, text::kShow);
  enableForExhaustiveSearch(settings_.useExhaustiveSearch);
}

// Source-column items are enabled without exhaustive search, or with it only when the model has
// that column; the last item, "DistinctCounter", is enabled only with it. Example: exhaustive on,
// model has A, source has A and B gives A enabled, B disabled, DistinctCounter enabled.
void ClassifResultsController::enableForExhaustiveSearch(bool exhaustive) {
  const ComPtr<Dispatch> columns = findCategory(categories(), kColumnsCategory);
  const std::int32_t count = itemCount(*columns);
  for (std::int32_t i = 0; i + 1 < count; ++i) {
    const std::wstring name = toText(getProperty(*findBoolItem(*columns, kFirstColumnItem + i), L"name"));
    enableBoolProperty(*columns, kFirstColumnItem + i, !exhaustive || modelColumns_.hasColumn(name));
  }
  if (count > 0) enableBoolProperty(*columns, kFirstColumnItem + count - 1, exhaustive);
}

void ClassifResultsController::addSettingItems(Dispatch& categories) {
  // A family with a type name still gets the thresholds and severity items, hidden or disabled, so
  // SaveReportSettings can read them back.
  const bool builtIn = family().hasTypeName();
  const ComPtr<Dispatch> thresholds = addCategory(categories, kThresholdsCategory, text::kThresholds);
  putProperty(*thresholds, L"Visible", Variant::fromBool(!builtIn));
  addStringItem(*thresholds, kHighThresholdItem, text::kHigh, numberText(settings_.thresholds[0]));
  addStringItem(*thresholds, kMediumThresholdItem, text::kMedium, numberText(settings_.thresholds[1]));
  addStringItem(*thresholds, kLowThresholdItem, text::kLow, numberText(settings_.thresholds[2]));

  period_.ClearPeriodIfUnfiltered(settings_, config());
  DataSourceDescription description;
  config().loadDataSourceFor(description, false, report_.get());
  const FieldDescriptors fields = isDataSourceAvailable(description) ? getDataSourceFields(description) : FieldDescriptors();
  period_.AddPeriodCategory(categories, fields, settings_.period, settings_.timeColumn,
                            {text::kReportingPeriod, text::kFrom, text::kTo, text::kLastDays});

  const ComPtr<Dispatch> filters = addCategory(categories, kFiltersCategory, text::kDataFiltersCategory);
  addPopupItem(*filters, kFiltersItem, text::kDataFilters, settings_.filter ? filterToText(settings_.filter) : std::wstring(),
               text::kFilterButton, popupAction());

  const ComPtr<Dispatch> levels = addCategory(categories, kSeveritiesCategory, text::kSeverityLevels);
  putProperty(*levels, L"Visible", Variant::fromBool(!builtIn));
  // The names are taken by the severities' position, so only four levels can be named.
  const wchar_t* const levelNames[] = {text::kCritical, text::kHigh, text::kMedium, text::kLow};
  for (std::size_t i = 0; i < settings_.severities.size(); ++i)
    addTwoWayBool(*levels, kFirstSeverityItem + static_cast<std::int32_t>(i), levelNames[i], settings_.severities[i],
                  text::kNo, text::kYes);

  const ComPtr<Dispatch> other = addCategory(categories, kOtherCategory, text::kOtherSettings);
  addTwoWayBool(*other, kExhaustiveItem, text::kUseExhaustiveSearch, settings_.useExhaustiveSearch, text::kNo,
                text::kYes);
  // The exhaustive-search and analyzed-events items are shown but not editable.
  enableBoolProperty(*other, kExhaustiveItem, false);
  addStringItem(*other, kMaxEventsItem, text::kMaxAnalyzedEvents, toText(Variant(settings_.maxEvents)));
  enableStringProperty(*other, kMaxEventsItem, false);
  addStringItem(*other, kMaxShownItem, text::kMaxReportedEvents, toText(Variant(settings_.maxEvents2Show)));
  addChoiceItem(*other, kSortItem, text::kSortEvents, {text::kBySeverity, text::kByDate}, settings_.sortBy);
  // The low byte of topmostMode holds the 1-based method and 0x100 hides principal variables:
  // 0x102 selects choice 1 (inverse difference) with the include item off.
  addChoiceItem(*other, kTopmostItem, text::kPrincipalVariablesComputation,
                {text::kForwardDifferences, text::kInverseDifference}, (settings_.topmostMode & 0xFF) - 1);
  enableChoiceProperty(*other, kTopmostItem, !builtIn);
  addTwoWayBool(*other, kIncludeVerdictItem, text::kIncludePrincipalVariables, includeOfSettings(), text::kNo,
                text::kYes);
  enableBoolProperty(*other, kIncludeVerdictItem, !builtIn);
}

// A ticked item that is disabled is left out, so under exhaustive search a source column the model
// lacks is never shown.
std::vector<std::wstring> ClassifResultsController::ShownColumns(Dispatch& category) const {
  std::vector<std::wstring> shown;
  const std::int32_t count = itemCount(category);
  for (std::int32_t i = 0; i < count; ++i) {
    const ComPtr<Dispatch> item = findBoolItem(category, kFirstColumnItem + i);
    if (toInt32(getProperty(*item, L"enabled")) != 0 && toInt32(getProperty(*item, L"value")) != 0)
      shown.push_back(toText(getProperty(*item, L"name")));
  }
  return shown;
}

// Falls back on the same default as FillPage: the stored list, or every model column when it is
// empty.
std::vector<std::wstring> ClassifResultsController::shownColumnsNow() const {
  if (pageUnfilled_ || !categories_) {
    if (!settings_.includedColumns.empty()) return settings_.includedColumns;
    std::vector<std::wstring> all;
    for (const ColumnDefinition& column : modelColumns_) all.push_back(column.name);
    return all;
  }
  return ShownColumns(*findCategory(*categories_, kColumnsCategory));
}

bool ClassifResultsController::IncludePrincipalVariables() const {
  if (pageUnfilled_ || !categories_) return includeOfSettings();
  return PropCategoryRef(findCategory(*categories_, kOtherCategory))[kIncludeVerdictItem].getBool();
}

// The stored settings are loaded first so that what the page does not edit (the filter, the
// analyzed-events limit) keeps its stored value. Thresholds and the count limit are converted
// before settings is assigned, so a number that fails to convert leaves both the settings and the
// stored report as they were.
void ClassifResultsController::SaveReportSettings(ClassificationSettings& settings) {
  loadSettings(settings);
  Dispatch& page = categories();
  ClassificationSettings read = settings;  // everything is read before anything is stored
  read.includedColumns = ShownColumns(*findCategory(page, kColumnsCategory));
  const PropCategoryRef thresholds(findCategory(page, kThresholdsCategory));
  read.thresholds = readSeverityThresholds({thresholds[kHighThresholdItem].getText(),
                                            thresholds[kMediumThresholdItem].getText(),
                                            thresholds[kLowThresholdItem].getText()});
  period_.ReadPeriod(page, read.period, read.timeColumn);
  const PropCategoryRef levels(findCategory(page, kSeveritiesCategory));
  for (std::size_t i = 0; i < read.severities.size(); ++i)
    read.severities[i] = levels[kFirstSeverityItem + static_cast<std::int32_t>(i)].getBool();
  const PropCategoryRef other(findCategory(page, kOtherCategory));
  read.useExhaustiveSearch = other[kExhaustiveItem].getBool();
  // "Maximum number of analyzed events" is shown, never edited: the stored number stays.
  read.sortBy = other[kSortItem].getInteger();
  // Inverse of the page's encoding: choice 1 with the include item off gives (1 + 1) | 0x100 =
  // 0x102.
  read.topmostMode = (other[kTopmostItem].getInteger() + 1) | (other[kIncludeVerdictItem].getBool() ? 0 : kTopmostHidden);
  read.maxEvents2Show = readCountLimit(other[kMaxShownItem].getText(), text::kMaxReportedEvents, text::kEveryEvent);
  settings = read;
  config().saveClassificationSettings(settings, *report_, model_.get());
}

bool ClassifResultsController::OnStringChanged(const ComPtr<Dispatch>& item) {
  SaveReportSettings(settings_);
  // A threshold change only recolours the rows; the limit of reported events needs the rows read
  // again, since showing reads the stored limit.
  if (!results_) return false;
  const std::int32_t id = uniqueIdOf(*item);
  if (id >= kHighThresholdItem && id <= kLowThresholdItem) {
    results_->setThresholds(settings_.thresholds);
    if (list_) callMethod(*list_, L"RefreshNow");
    return true;
  }
  if (id == kMaxShownItem) {
    ShowResults();
    return true;
  }
  return false;
}

// The page is saved before the table is shown again, since showing reads the stored settings.
bool ClassifResultsController::OnBoolChanged(const ComPtr<Dispatch>& item) {
  const std::int32_t id = uniqueIdOf(*item);
  // The enable states are updated before saving, because ShownColumns skips disabled items and the
  // saved column list must match the new mode.
  if (id == kExhaustiveItem) {
    enableForExhaustiveSearch(toInt32(getProperty(*item, L"value")) != 0);
    if (propertyList_) callMethod(*propertyList_, L"RefreshLater");
  }
  SaveReportSettings(settings_);
  // Column items are 1000 to 2000; severity items (2010 to 2013) are only saved and reported as
  // handled.
  if (id <= kLastColumnItem) {
    ApplyColumns(*parentCategory(*item), IncludePrincipalVariables(), true);
    return true;
  }
  if (id == kExhaustiveItem || id == kIncludeVerdictItem) {
    applyColumnsOfPage(IncludePrincipalVariables(), true);
    return true;
  }
  return id >= kFirstSeverityItem && id < kExhaustiveItem;
}

bool ClassifResultsController::OnChoiceChanged(const ComPtr<Dispatch>& item) {
  const std::int32_t id = uniqueIdOf(*item);
  // Period choices go to period_ before saving so ReadPeriod sees the new state.
  const bool period = id == period_.periodTypeId() || id == period_.timeColumnId();
  const bool handled = period ? period_.OnChoiceChanged(item) : id == kSortItem || id == kTopmostItem;
  SaveReportSettings(settings_);
  if (id == kTopmostItem) applyColumnsOfPage(IncludePrincipalVariables(), true);
  return handled;
}

// Acts only on a page that FillPage met earlier without a data source.
void ClassifResultsController::RefillPageIfNeeded() {
  if (!pageUnfilled_ || !categories_) return;
  FillPage(*categories_);
  if (propertyList_) callMethod(*propertyList_, L"RefreshNow");
}

void ClassifResultsController::RefreshPeriodForSource() {
  if (pageUnfilled_ || !categories_) return;
  DataSourceDescription description;
  config().loadDataSourceFor(description, false, report_.get());
  const FieldDescriptors fields = isDataSourceAvailable(description) ? getDataSourceFields(description) : FieldDescriptors();
  period_.RefreshPeriodProperties(*categories_, fields, settings_.period, false);
  SaveReportSettings(settings_);
}

void ClassifResultsController::onClick(std::wstring& out, const std::wstring& in, std::int32_t propertyId) {
  // out starts as the old text, so a cancel or another property keeps what was shown.
  out = in;
  if (propertyId != kFiltersItem || !services_.editFilters) return;
  const std::optional<EventFilterClausePtr> edited =
      services_.editFilters(in, modelColumns_, config(), *report_, listWindow());
  if (!edited) return;
  // The filter is written over freshly loaded stored settings instead of re-reading the whole
  // page, and settings_ is updated to match; a null filter shows as empty text.
  ClassificationSettings stored;
  loadSettings(stored);
  stored.filter = *edited;
  config().saveClassificationSettings(stored, *report_, model_.get());
  settings_.filter = *edited;
  out = *edited ? filterToText(*edited) : std::wstring();
}

}  // namespace orvane
