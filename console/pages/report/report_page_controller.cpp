/*
 * Builds a custom model's report page on the splitter the data-source controller fills, and saves
 * every report setting the page edits. Populate has the data-source part fill the splitter, adds
 * the period, filter and other-settings categories and then the mail category, and installs this
 * controller as the list's observer and the splitter's callback. Each change is routed by the
 * item's id: ids below 1000 go to the data-source controller, and the report's own ids are read
 * back from the page and saved at once. Analyze replaces the lower pane's rows with one row per
 * classified cluster. tableStructureShown_ records whether that pane shows the source's columns or
 * those rows. Populate must run before any change handler, because categories() throws until the
 * page is built.
 */
#include "console/pages/report/report_page_controller.h"

#include <QWidget>
#include <algorithm>
#include <array>

#include "analysis/datasource/source_factory.h"
#include "analysis/filter/filter_as_text_visitor.h"
#include "analysis/store/family_settings.h"
#include "console/pages/common/module_strings.h"
#include "console/pages/filter/filter_editor_dialog.h"
#include "console/pages/common/page_items.h"
#include "console/pages/common/train_result_rows.h"
#include "console/pages/common/property_access.h"
#include "console/runs/report_classification.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/variant_arrays.h"
#include "platform/ui/control.h"

namespace orvane {

namespace {

// The data-source choices and flag whose change may save another source: the period then
// follows the source's columns (as on "Baseline Settings").
constexpr std::array<std::int32_t, 6> kSourceChoiceIds{2, 7, 8, 12, 16, 21};
// The data-source flag whose change, like the choices above, refreshes the reporting period in
// OnBoolChanged.
constexpr std::int32_t kCsvHeaderFlagId = 23;
// Bit of the stored topmostMode that keeps principal variables out of the results; the low byte
// holds the computation mode.
constexpr std::int32_t kPrincipalVariablesHidden = 0x100;


// Top-level window of a hosted control, or null when the control is null, not hosted or has no
// widget; it parents the filter editor and the progress window.
QWidget* windowOf(const ComPtr<Dispatch>& control) {
  Control* shown = control ? controlOf(*control) : nullptr;
  return shown && shown->widget() ? shown->widget()->window() : nullptr;
}

}  // namespace

// family_ and report_ are read in later initializers after being moved into, which works only
// because they are declared before period_ and mail_.
ClassificationController::ClassificationController(ModelFamilyPtr family, ClassificationPtr report,
                                                   std::shared_ptr<DataSourceController> dataSource,
                                                   ReportAnalyzer analyze, TrainingFilterEditor editFilter)
    : family_(std::move(family)),
      report_(std::move(report)),
      dataSource_(std::move(dataSource)),
      analyze_(std::move(analyze)),
      editFilter_(std::move(editFilter)),
      period_(kPeriodCategory, kFirstPeriodItem, family_->hasTypeName()),
      mail_(std::make_shared<ExportMailController>(report_, family_)) {}

// RefreshReportPeriod and SaveReportSettings go through this, so they throw until
// AddReportCategories has stored the list's categories.
Dispatch& ClassificationController::categories() const {
  if (!categories_) throw std::logic_error("the report page has not been built");
  return *categories_;
}

// Empty when the report's data source does not load or is not available, and the period category
// then has no column to offer as time column.
FieldDescriptors ClassificationController::sourceColumns() const {
  DataSourceDescription description;
  if (!family_->configuration().loadDataSourceFor(description, false, report_.get()).first ||
      !isDataSourceAvailable(description))
    return {};
  return getDataSourceFields(description);
}

void ClassificationController::Populate(const ComPtr<Dispatch>& control) {
  if (!control) throw ComError(E_POINTER);
  // The data-source part fills the splitter first, so its categories precede the report's.
  dataSource_->Populate(control);
  splitter_ = control;
  // The lower pane still shows what the data-source part set up, so the first data-source change
  // does not rebuild it.
  tableStructureShown_ = true;
  const ComPtr<Dispatch> list = dispatchOf(getProperty(*control, L"upperControl"));
  AddReportCategories(*dispatchOf(getProperty(*list, L"categories")));
  callMethod(*list, L"RefreshNow");
  putProperty(*list, L"observer", Variant::fromDispatch(CreatePropListObserver()));
  // shared_from_this throws unless the controller is already owned by a shared pointer.
  std::shared_ptr<SplitDecoratorCallback> self = std::static_pointer_cast<ClassificationController>(shared_from_this());
  putProperty(*control, L"callbacks", Variant::fromDispatch(createSplitDecoratorObserver(self)));
  const ComPtr<Dispatch> decorator = dispatchOf(getProperty(*control, L"upperDecorator"));
  putProperty(*decorator, L"titleText", Variant(L"Report Properties"));
  putProperty(*decorator, L"buttonClassifyNow", Variant(std::int32_t{1}));
  mail_->AddMailCategory(*control);
}

// The page shows the report's stored settings, with the period first cleared by the period
// controller when its rule applies.
void ClassificationController::AddReportCategories(Dispatch& categories) {
  categories_ = ComPtr<Dispatch>(&categories);
  ModelFamilyConfig& config = family_->configuration();
  ClassificationSettings settings;
  config.loadClassificationSettings(settings, *report_);
  period_.ClearPeriodIfUnfiltered(settings, config);
  period_.AddPeriodCategory(categories, sourceColumns(), settings.period, settings.timeColumn,
                            {L"Reporting Period", L"From", L"To", L"Classify events from last X days"});

  // A weak reference, so the popup callback does not keep the page alive.
  std::weak_ptr<DataFilterPopupHandler> handler = std::static_pointer_cast<ClassificationController>(shared_from_this());
  const ComPtr<Dispatch> filters = addCategory(categories, kFiltersCategory, L"Data Filters");
  addPopupItem(*filters, kFiltersItem, L"Data Filters", settings.filter ? filterToText(settings.filter) : std::wstring(),
               L"...", makeCom<DataFilterPopupCallback>(std::move(handler)));

  const ComPtr<Dispatch> other = addCategory(categories, kOtherCategory, L"Other Settings");
  addTwoWayBool(*other, kExhaustiveItem, L"Use Exhaustive Search", settings.useExhaustiveSearch, L"No", L"Yes");
  // Shown but not editable. The maximum below is read-only too, and SaveReportSettings never
  // writes it.
  enableBoolProperty(*other, kExhaustiveItem, false);
  addStringItem(*other, kMaxEventsItem, L"Maximum number of analyzed events", std::to_wstring(settings.maxEvents));
  enableStringProperty(*other, kMaxEventsItem, false);
  addChoiceItem(*other, kSortItem, L"Sort Events", {L"By Severity", L"By Date"}, settings.sortBy);
  // The low byte of topmostMode, less one, picks the choice, clamped to the two that exist: 1
  // gives 0, 0x102 gives 1, and 0 or 5 give 0 and 1.
  const std::int32_t computation = std::clamp((settings.topmostMode & 0xff) - 1, 0, 1);
  addChoiceItem(*other, kComputationItem, L"Principal Variables Computation",
                {L"Forward Differences", L"Inverse Difference"}, computation);
  // The computation can be chosen only when the family has no type name.
  enableChoiceProperty(*other, kComputationItem, !family_->hasTypeName());
  // Shown as included when the hiding bit is clear; SaveReportSettings sets the bit when this is
  // No.
  addTwoWayBool(*other, kIncludeVariablesItem, L"Include Principal Variables into classification results",
                (settings.topmostMode & kPrincipalVariablesHidden) == 0, L"No", L"Yes");
}

// While Analyze rows fill the lower pane, the structure view comes back before the data-source
// part sees the change. The flag is set even without a splitter.
DataSourceController& ClassificationController::dataSourceAfterTableView() {
  if (!tableStructureShown_ && splitter_) {
    dataSource_->SetupTableStructureView(*splitter_, kStrNumberWidth);
    // The results go first: a source without a stored structure would leave them under the
    // structure's headers.
    putProperty(*dispatchOf(getProperty(*splitter_, L"lowerControl")), L"dataSource",
                Variant::fromDispatch(ComPtr<Unknown>(createTabularDataSource(std::make_shared<TrainResultRows>(
                    std::vector<TrainResult>{})))));
    dataSource_->ShowTableStructure();
  }
  tableStructureShown_ = true;
  return *dataSource_;
}

// Only the mail categories, from 3000 up, are handled; any other category returns false.
bool ClassificationController::OnCategoryChanged(const ComPtr<Dispatch>& category) {
  return uniqueIdOf(*category) >= ExportMailController::kMailCategory && mail_->OnCategoryChanged(category);
}

bool ClassificationController::OnChoiceChanged(const ComPtr<Dispatch>& item) {
  const std::int32_t id = uniqueIdOf(*item);
  // Data-source choices are forwarded. For the listed ones, which may switch the saved source, the
  // period then follows the new source's columns.
  if (id < kFirstOwnId) {
    const bool handled = dataSourceAfterTableView().OnChoiceChanged(item);
    if (std::find(kSourceChoiceIds.begin(), kSourceChoiceIds.end(), id) != kSourceChoiceIds.end())
      RefreshReportPeriod();
    return handled;
  }
  bool handled = false;
  // Only the period type and time column are handled by the period controller. Any other own
  // choice, such as sort or computation, is still saved but reported as not handled.
  if (id == period_.periodTypeId() || id == period_.timeColumnId()) handled = period_.OnChoiceChanged(item);
  SaveReportSettings();
  return handled;
}

bool ClassificationController::OnBoolChanged(const ComPtr<Dispatch>& item) {
  const std::int32_t id = uniqueIdOf(*item);
  // Data-source flags are forwarded; own flags are saved and return false.
  if (id < kFirstOwnId) {
    const bool handled = dataSourceAfterTableView().OnBoolChanged(item);
    if (id == kCsvHeaderFlagId) RefreshReportPeriod();
    return handled;
  }
  SaveReportSettings();
  return false;
}

// Every path item belongs to the data-source part; after a path change the period always follows
// the source's columns.
bool ClassificationController::OnPathChanged(const ComPtr<Dispatch>& item) {
  const bool handled = dataSourceAfterTableView().OnPathChanged(item);
  RefreshReportPeriod();
  return handled;
}

bool ClassificationController::OnStringChanged(const ComPtr<Dispatch>& item) {
  const std::int32_t id = uniqueIdOf(*item);
  // Data-source strings are forwarded. Own strings save the page first, and from the mail's first
  // item up the mail part then handles them.
  if (id < kFirstOwnId) return dataSourceAfterTableView().OnStringChanged(item);
  SaveReportSettings();
  return id >= ExportMailController::kDummyItem && mail_->OnStringChanged(item);
}

Variant ClassificationController::OnDropdownRequest(const ComPtr<Dispatch>& item) {
  return dataSourceAfterTableView().OnDropdownRequest(item);
}

// The period controller is redrawn with the stored period and the columns of the source now
// configured, and the page as redrawn is saved.
void ClassificationController::RefreshReportPeriod() {
  ClassificationSettings settings;
  family_->configuration().loadClassificationSettings(settings, *report_);
  period_.ClearPeriodIfUnfiltered(settings, family_->configuration());
  period_.RefreshPeriodProperties(categories(), sourceColumns(), settings.period, false);
  SaveReportSettings();
}

// The settings are loaded first, so fields the page does not show, such as the filter and the
// maximum of analyzed events, keep their stored values.
void ClassificationController::SaveReportSettings() {
  Dispatch& page = categories();
  ClassificationSettings settings;
  family_->configuration().loadClassificationSettings(settings, *report_);
  // Everything is read before anything is written.
  TimePeriod period;
  std::wstring timeColumn;
  period_.ReadPeriod(page, period, timeColumn);
  const PropCategoryRef other(findCategory(page, kOtherCategory));
  const bool exhaustive = other[kExhaustiveItem].getBool();
  const std::int32_t sortBy = other[kSortItem].getInteger();
  // The mode is rebuilt from the page alone, so other stored bits are not kept. For example,
  // computation choice 1 with principal variables excluded gives 2 | 0x100 = 0x102.
  std::int32_t topmostMode = other[kComputationItem].getInteger() + 1;
  if (!other[kIncludeVariablesItem].getBool()) topmostMode |= kPrincipalVariablesHidden;

  settings.period = period;
  settings.timeColumn = timeColumn;
  settings.useExhaustiveSearch = exhaustive;
  // "Maximum number of analyzed events" is shown, never edited: the stored number stays.
  settings.sortBy = sortBy;
  settings.topmostMode = topmostMode;
  family_->configuration().saveClassificationSettings(settings, *report_);
}

void ClassificationController::onClick(std::wstring& out, const std::wstring& in, std::int32_t propertyId) {
  // The text stays as it was for any other property, and when the editor is cancelled.
  out = in;
  if (propertyId != kFiltersItem) return;
  ModelFamilyConfig& config = family_->configuration();
  ModelColumns columns;
  config.document()->loadModelColumns(columns);
  std::optional<EventFilterClausePtr> edited;
  // An injected editor answers directly. Otherwise the dialog over the page's window counts only
  // when it returns true.
  if (editFilter_) {
    edited = editFilter_(in, columns, config);
  } else {
    std::wstring text = in;
    EventFilterClausePtr filter;
    if (editFilter(text, filter, config, columns, report_.get(), true, false, windowOf(splitter_))) edited = filter;
  }
  // An empty optional means a cancel. A held but null filter clears the stored filter and leaves
  // the text empty.
  if (!edited) return;
  ClassificationSettings settings;
  config.loadClassificationSettings(settings, *report_);
  settings.filter = *edited;
  config.saveClassificationSettings(settings, *report_);
  out = *edited ? filterToText(*edited) : std::wstring();
}

// Neither the button code nor the pane is read, and nothing happens before Populate has stored the
// splitter.
void ClassificationController::onButtonClicked(std::int32_t, bool) {
  if (!splitter_) return;
  const ComPtr<Dispatch> view = dispatchOf(getProperty(*splitter_, L"lowerControl"));
  results_ = analyze_ ? analyze_(*report_, *family_)
                      : classifyReportWithProgress(windowOf(splitter_), *report_, *family_);
  // The columns are set after the run, with its rows at hand: the list fits its columns to the
  // rows' texts only when they are set, so the Details show whole as far as the pane allows.
  callMethod(*view, L"setColumnHeaders",
             {makeVariantArrayFromStrings({L"Cluster Name", L"Status", L"Details"}),
              makeVariantArrayFromStrings({L"150", L"80", L"300"})});
  // The next data-source change brings the structure view back.
  tableStructureShown_ = false;
  putProperty(*view, L"dataSource",
              Variant::fromDispatch(ComPtr<Unknown>(createTabularDataSource(std::make_shared<TrainResultRows>(results_)))));
  callMethod(*view, L"RefreshNow");
}

}  // namespace orvane
