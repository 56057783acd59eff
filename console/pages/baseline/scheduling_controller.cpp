/*
 * Drives the baseline settings page. PopulateSplitView fills the upper property list through
 * BuildPageCategories and titles the lower part with the last trainings. Each choice, bool or
 * string change saves every setting through SaveBaselineSettings. If saving throws,
 * saveOrShowStored puts the stored sampling values back in the cells and passes the error on.
 * onClick edits the data filters and saves them on their own. onButtonClicked saves the settings,
 * runs the trainer and shows its rows. Every save needs categories_, which BuildPageCategories
 * sets. The typed coefficients are kept in samplingCoefficient_ and holdoutCoefficient_ across
 * switches of the default-sampling toggle.
 */
#include "console/pages/baseline/scheduling_controller.h"

#include "analysis/filter/filter_as_text_visitor.h"
#include "console/pages/common/item_values.h"
#include "console/pages/common/page_items.h"
#include "console/pages/common/page_numbers.h"
#include "console/pages/common/property_access.h"
#include "console/pages/common/train_result_rows.h"
#include "console/pages/common/training_source.h"
#include "console/pages/baseline/last_training_lines.h"
#include "console/pages/baseline/training_strings.h"
#include "console/runs/run_notes_text.h"
#include "console/runs/run_strings.h"
#include "analysis/engine/learning_memory.h"
#include "analysis/engine/parallel_for.h"
#include "analysis/runs/training_sampler.h"
#include "platform/oleaut/com_error.h"
#include "platform/ui/qt_text.h"
#include "platform/win32/memory_status.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/variant_arrays.h"

namespace orvane {

namespace {

// The sampling pair that asks for default sampling.
constexpr float kDefaultSampling = 2.0f;
// Both default values lie outside the 0 to 1 range that SaveBaselineSettings accepts for a typed
// coefficient.
constexpr float kDefaultHoldout = -1.0f;

std::wstring stringValue(Dispatch& category, std::int32_t id) {
  return toText(getProperty(*findStringItem(category, id), L"value"));
}

std::wstring choiceText(Dispatch& category, std::int32_t id) {
  const ComPtr<Dispatch> item = findChoiceItem(category, id);
  const std::int32_t selected = toInt32(getProperty(*item, L"value"));
  const Variant choices = getProperty(*item, L"choices");
  const SafeArray& array = choices.array();
  // A selection outside the array's bounds, or an array with more than one dimension, yields empty
  // text rather than a throw. For example, selected 3 with bounds 0 to 2 gives "".
  if (array.dimensions() != 1 || selected < array.lowerBound(1) || selected > array.upperBound(1)) return {};
  return toText(array.at({selected}));
}

// Refuses a number of training events whose learning does not fit what it may take of the
// computer's memory (the run's rule), saying how many do. 0 takes every event: how many those
// are only the run knows, and it weighs them by the same rule before it learns.
void checkTrainingEventsFit(std::int32_t maxTrainingEvents, std::uint64_t totalMemory) {
  if (maxTrainingEvents == 0) return;
  // The fit is weighed against the thread count as well as the memory, so the same number of
  // events can pass on one computer and fail on another.
  const LearningFit fit = learningFit(maxTrainingEvents, totalMemory, parallelThreadCount());
  if (fit.fits) return;
  const QString text = toQString(training_text::kTooManyTrainingEvents)
                           .arg(maxTrainingEvents)
                           .arg(toQString(memoryText(fit.neededBytes)), toQString(memoryText(fit.budgetBytes)),
                                toQString(memoryText(totalMemory)))
                           .arg(fit.fittingEvents);
  // SaveBaselineSettings calls this before it writes anything, so this throw leaves the stored
  // settings untouched.
  throw ComError(E_INVALIDARG, fromQString(text), training_text::kMaxTrainingEventsCaption);
}


}  // namespace

SchedulingController::SchedulingController(ModelFamilyPtr family, BaselineTrainer train,
                                           TrainingFilterEditor editFilters)
    : family_(std::move(family)),
      train_(std::move(train)),
      editFilters_(std::move(editFilters)),
      period_(kPeriodCategory, kFirstPeriodItem, family_->hasTypeName()) {}

Dispatch& SchedulingController::categories() const {
  // Any save or bool change made before BuildPageCategories ends here instead of dereferencing
  // null.
  if (!categories_) throw std::logic_error("the baseline page has not been built");
  return *categories_;
}

ComPtr<Dispatch> SchedulingController::popupAction() {
  // A weak_ptr keeps the COM callback from holding the controller alive. shared_from_this requires
  // that a shared_ptr already owns the controller.
  std::weak_ptr<DataFilterPopupHandler> handler = std::static_pointer_cast<SchedulingController>(shared_from_this());
  return makeCom<DataFilterPopupCallback>(std::move(handler));
}

FieldDescriptors SchedulingController::trainingColumns() const { return trainingSourceFields(*family_); }

void SchedulingController::PopulateSplitView(Dispatch& splitter) {
  const ComPtr<Dispatch> decorator = dispatchOf(getProperty(splitter, L"upperDecorator"));
  putProperty(*decorator, L"titleText", Variant(training_text::kBaselineSettingsTitle));
  putProperty(*decorator, L"buttonTrainNow", Variant(std::int32_t{1}));
  list_ = dispatchOf(getProperty(splitter, L"upperControl"));
  BuildPageCategories(*dispatchOf(getProperty(*list_, L"categories")));
  callMethod(*list_, L"RefreshNow");
  lower_ = dispatchOf(getProperty(splitter, L"lowerControl"));
  lowerDecorator_ = dispatchOf(getProperty(splitter, L"lowerDecorator"));
  // This comes last because showLastTrainings does nothing until lowerDecorator_ is set.
  showLastTrainings();
}

void SchedulingController::showLastTrainings() {
  if (!lowerDecorator_) return;
  putProperty(*lowerDecorator_, L"titleText",
              Variant(training_ ? std::wstring(training_text::kTrainingRunningTitle)
                                : joinedLines(lastTrainingLines(*family_))));
}

void SchedulingController::InitResultsTable(Dispatch& splitter) {
  // lower_ is also set here, so showResultRows can fill the table when only InitResultsTable has
  // run.
  lower_ = dispatchOf(getProperty(splitter, L"lowerControl"));
  setResultsColumns();
}

void SchedulingController::setResultsColumns() {
  const wchar_t* first = family_->hasTypeName() ? training_text::kAnalysisName : training_text::kClusterName;
  callMethod(*lower_, L"setColumnHeaders",
             {makeVariantArrayFromStrings({first, training_text::kStatus, training_text::kDetails}),
              makeVariantArrayFromStrings({L"150", L"80", L"300"})});
}

void SchedulingController::BuildPageCategories(Dispatch& categories) {
  categories_ = ComPtr<Dispatch>(&categories);
  ModelFamilyConfig& config = family_->configuration();
  const bool builtIn = family_->hasTypeName();
  const SerializerPtr document = config.document();
  // columns_ is loaded first because the filter load below reads it, and so does the filter editor
  // in onClick.
  document->loadModelColumns(columns_);

  TimePeriod period;
  std::wstring dateColumn;
  config.loadTrainingDates(period, dateColumn);
  period_.AddPeriodCategory(categories, trainingColumns(), period, dateColumn,
                            {training_text::kTrainingPeriod, training_text::kFrom, training_text::kTo,
                             training_text::kLastDays});

  TrafficTypeConfig traffic;
  config.loadTrafficTypeConfig(traffic);
  const ComPtr<Dispatch> direction = addCategory(categories, kTrafficCategory, training_text::kTrafficDirection);
  // The traffic direction category shows only for families with a type name; the sampling category
  // shows only for the others.
  putProperty(*direction, L"Visible", Variant::fromBool(builtIn));
  addPopupItem(*direction, kInternalInterfacesItem, training_text::kInternalInterfaces, L"",
               training_text::kEditButton, popupAction());
  enablePopupEditProperty(*direction, kInternalInterfacesItem, false);
  // The column choice offers only the stored column and is disabled, so saving it writes back the
  // same text.
  addChoiceItem(*direction, kTrafficColumnItem, training_text::kTrafficTypeColumn, {traffic.column}, 0);
  enableChoiceProperty(*direction, kTrafficColumnItem, false);
  std::vector<Variant> typeChoices;
  TrafficTypeConfig::typeChoices(typeChoices);
  std::vector<std::wstring> typeTexts;
  for (const Variant& choice : typeChoices) typeTexts.push_back(toText(choice));
  addChoiceItem(*direction, kTrafficTypeItem, training_text::kTrafficType, typeTexts, traffic.type);

  EventFilterClausePtr filters;
  document->loadTrainingFilters(filters, columns_, nullptr);
  const ComPtr<Dispatch> filtering = addCategory(categories, kFiltersCategory, training_text::kDataFiltersCategory);
  addPopupItem(*filtering, kFiltersItem, training_text::kDataFilters, filters ? filterToText(filters) : std::wstring(),
               training_text::kFilterButton, popupAction());

  TrainingSettings training;
  document->loadTrainingSettings(training);
  // A stored default pair (2 and -1) is clamped here to 1 and 0. The toggle then has valid values
  // to show when default sampling is switched off.
  samplingCoefficient_ = std::min(training.samplingPercentage, 1.0f);
  holdoutCoefficient_ = std::max(training.holdoutPercentage, 0.0f);
  const ComPtr<Dispatch> sampling = addCategory(categories, kSamplingCategory, training_text::kSampling);
  putProperty(*sampling, L"Visible", Variant::fromBool(!builtIn));
  addStringItem(*sampling, kMaxEventsItem, training_text::kMaxTrainingEvents, L"");
  addTwoWayBool(*sampling, kDefaultSamplingItem, training_text::kUseDefaultSampling, false, training_text::kNo,
                training_text::kYes);
  addStringItem(*sampling, kSamplingItem, training_text::kSamplingCoefficient, L"");
  addStringItem(*sampling, kHoldoutItem, training_text::kHoldoutCoefficient, L"");
  showSampling(*sampling, training);

  const ComPtr<Dispatch> schedule = addCategory(categories, kScheduleCategory, training_text::kTrainSchedule);
  // The schedule category exists but stays hidden.
  putProperty(*schedule, L"Visible", Variant::fromBool(false));
}

void SchedulingController::showSampling(Dispatch& sampling, const TrainingSettings& training) {
  const bool defaultSampling = usesDefaultSampling(training);
  setStringText(sampling, kMaxEventsItem, std::to_wstring(training.maxTrainingEvents));
  PropCategoryRef(ComPtr<Dispatch>(&sampling))[kDefaultSamplingItem].setBool(defaultSampling);
  setStringText(sampling, kSamplingItem, floatText(training.samplingPercentage));
  setStringText(sampling, kHoldoutItem, floatText(training.holdoutPercentage));
  // The coefficient cells can be edited only while default sampling is off.
  enableStringProperty(sampling, kSamplingItem, !defaultSampling);
  enableStringProperty(sampling, kHoldoutItem, !defaultSampling);
}

void SchedulingController::saveOrShowStored() {
  try {
    SaveBaselineSettings();
  } catch (...) {
    // Nothing was written: the cells show what is stored again at once, so a refused value
    // never stays on screen as if it held, and the refusal goes on to the user.
    TrainingSettings stored;
    // Settings are read back from the document rather than the cells, because the cells hold the
    // refused value.
    family_->configuration().document()->loadTrainingSettings(stored);
    showSampling(*findCategory(categories(), kSamplingCategory), stored);
    throw;
  }
}

bool SchedulingController::OnChoiceChanged(const ComPtr<Dispatch>& item) {
  const std::int32_t id = uniqueIdOf(*item);
  bool handled = false;
  // Period choices go to period_. The two traffic choices count as handled, and any other choice
  // does not. The save below runs in every case.
  if (id == period_.periodTypeId() || id == period_.timeColumnId())
    handled = period_.OnChoiceChanged(item);
  else
    handled = id == kTrafficColumnItem || id == kTrafficTypeItem;
  saveOrShowStored();
  return handled;
}

bool SchedulingController::OnBoolChanged(const ComPtr<Dispatch>& item) {
  // Any other bool is saved as it is and reported as not handled.
  if (uniqueIdOf(*item) != kDefaultSamplingItem) {
    saveOrShowStored();
    return false;
  }
  Dispatch& page = categories();
  const ComPtr<Dispatch> sampling = findCategory(page, kSamplingCategory);
  const bool useDefault = toInt32(getProperty(*item, L"value")) != 0;
  // When default sampling is switched on, typed numbers are remembered. For example, with "0.5"
  // typed, the cells show the default pair and 0.5 is kept; switching default sampling off later
  // shows 0.5 again.
  if (useDefault) {
    // The coefficients give way to the default ones: a text that is no number is not worth
    // remembering, and the ones remembered before stay.
    if (const auto typed = parseDecimalNumber(stringValue(*sampling, kSamplingItem)))
      samplingCoefficient_ = static_cast<float>(*typed);
    if (const auto typed = parseDecimalNumber(stringValue(*sampling, kHoldoutItem)))
      holdoutCoefficient_ = static_cast<float>(*typed);
  }
  setStringText(*sampling, kSamplingItem, floatText(useDefault ? kDefaultSampling : samplingCoefficient_));
  setStringText(*sampling, kHoldoutItem, floatText(useDefault ? kDefaultHoldout : holdoutCoefficient_));
  enableStringProperty(*sampling, kSamplingItem, !useDefault);
  enableStringProperty(*sampling, kHoldoutItem, !useDefault);
  // Saving after the cells are updated means the stored values match the pair shown, either the
  // default pair or the remembered one.
  saveOrShowStored();
  return true;
}

bool SchedulingController::OnStringChanged(const ComPtr<Dispatch>&) {
  saveOrShowStored();
  return false;
}

void SchedulingController::SaveBaselineSettings() {
  Dispatch& page = categories();
  ModelFamilyConfig& config = family_->configuration();
  // Everything is read and checked before anything is written.
  TimePeriod period;
  std::wstring dateColumn;
  // The period is read first, and a wrong period throws before any other cell is read.
  period_.ReadPeriod(page, period, dateColumn);
  const SerializerPtr document = config.document();
  TrainingSettings training;
  // The stored settings are loaded first, so any field the page does not show keeps its stored
  // value.
  document->loadTrainingSettings(training);
  const ComPtr<Dispatch> sampling = findCategory(page, kSamplingCategory);
  training.maxTrainingEvents = readCountLimit(stringValue(*sampling, kMaxEventsItem),
                                              training_text::kMaxTrainingEventsCaption, training_text::kEveryEvent);
  // The event limit is checked against total memory before any write.
  checkTrainingEventsFit(training.maxTrainingEvents, memoryStatus().totalBytes);
  if (PropCategoryRef(sampling)[kDefaultSamplingItem].getBool()) {
    training.samplingPercentage = kDefaultSampling;
    training.holdoutPercentage = kDefaultHoldout;
  } else {
    // A share of the events each: sampling keeps at most every event and some of them, the
    // holdout takes some of those away and leaves some to learn from.
    const bool aboveZero = true, belowOne = true;
    // Each coefficient must read as a number from 0 to 1. The flags tell readDecimalNumber which
    // end of that range is excluded.
    training.samplingPercentage = static_cast<float>(readDecimalNumber(
        stringValue(*sampling, kSamplingItem), training_text::kSamplingCoefficient, 0.0, 1.0, aboveZero));
    training.holdoutPercentage = static_cast<float>(readDecimalNumber(
        stringValue(*sampling, kHoldoutItem), training_text::kHoldoutCoefficient, 0.0, 1.0, false, belowOne));
  }
  TrafficTypeConfig traffic;
  config.loadTrafficTypeConfig(traffic);
  const ComPtr<Dispatch> direction = findCategory(page, kTrafficCategory);
  traffic.column = choiceText(*direction, kTrafficColumnItem);
  // The type is stored from its displayed text, so it round-trips through the texts typeChoices
  // gave.
  traffic.setTypeFromText(choiceText(*direction, kTrafficTypeItem));

  // The dates go through the config, the training settings through the document's commit, and the
  // traffic settings through the config last.
  config.saveTrainingDates(period, dateColumn);
  document->saveTrainingSettings(training);
  document->commit();
  config.saveTrafficTypeConfig(traffic);
}

void SchedulingController::RefreshTrainSchedule() {
  TimePeriod period;
  std::wstring dateColumn;
  family_->configuration().loadTrainingDates(period, dateColumn);
  // Saving follows the refresh, so the refreshed period cells are what gets written.
  period_.RefreshPeriodProperties(categories(), trainingColumns(), period, false);
  SaveBaselineSettings();
}

void SchedulingController::onClick(std::wstring& out, const std::wstring& in, std::int32_t propertyId) {
  // out starts as in, so another property, or a cancelled filter editor, leaves the cell's text
  // unchanged.
  out = in;
  if (propertyId != kFiltersItem || !editFilters_) return;
  ModelFamilyConfig& config = family_->configuration();
  const std::optional<EventFilterClausePtr> edited = editFilters_(in, columns_, config);
  // nullopt means the editor was cancelled. A present but null clause means the filters were
  // cleared, and it is saved and shown as empty text.
  if (!edited) return;
  const SerializerPtr document = config.document();
  // Filters are saved and committed at once, on their own, rather than through
  // SaveBaselineSettings.
  document->saveTrainingFilters(*edited);
  document->commit();
  out = *edited ? filterToText(*edited) : std::wstring();
}

void SchedulingController::onButtonClicked(std::int32_t, bool) {
  // A refused setting throws here, before training_ is set or the rows are cleared.
  SaveBaselineSettings();
  // While the run goes the page says so over an empty list: neither the last run's title nor its
  // rows may read as this run's (the page may also be built anew meanwhile, when the run makes
  // clusters).
  training_ = true;
  results_.clear();
  showLastTrainings();
  showResultRows();
  try {
    // results_ takes the run's rows only when train_ returns.
    results_ = train_(*family_);
  } catch (...) {
    // On failure the title is restored, and results_ stays empty, as it was cleared above.
    training_ = false;
    showLastTrainings();
    throw;
  }
  training_ = false;
  showLastTrainings();
  showResultRows();
}

void SchedulingController::showResultRows() {
  if (!lower_) return;
  // The columns are set anew, so the list fits them to the new rows' texts: a run's rows
  // replace the last run's as many, and a list only fits its columns when they change.
  setResultsColumns();
  putProperty(*lower_, L"dataSource",
              Variant::fromDispatch(ComPtr<Unknown>(createTabularDataSource(std::make_shared<TrainResultRows>(results_)))));
  callMethod(*lower_, L"RefreshNow");
}

}  // namespace orvane
