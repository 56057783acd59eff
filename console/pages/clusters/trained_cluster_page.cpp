/*
 * Runs the page of one cluster model. Populate turns the splitter's upper pane into a property
 * list and its lower pane into a tabular list that pulls rows through fetchRow, with this
 * controller as row source and decorator observer behind weak pointers. BuildClusterCategories
 * loads the columns, statistics, learning results and basis events from the model's serializer
 * into members shared by fetchRow, onDblClick and retraining, so the list always shows the last
 * build. The button reads the period, retrains, reports, keeps that period and rebuilds both
 * panes. A double click opens the event dialog, whose stepping moves the list selection along.
 */
#include "console/pages/clusters/trained_cluster_page.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QWidget>
#include <stdexcept>
#include <tuple>

#include "analysis/engine/event_accessor.h"
#include "analysis/filter/time_window_filter.h"
#include "analysis/store/family_settings.h"
#include "console/pages/clusters/basis_event_feeder.h"
#include "console/pages/clusters/cluster_strings.h"
#include "console/pages/common/column_widths.h"
#include "console/pages/common/page_items.h"
#include "console/pages/common/property_access.h"
#include "console/pages/common/proxy_callback.h"
#include "console/pages/common/training_source.h"
#include "console/pages/baseline/last_training_lines.h"
#include "console/pages/baseline/training_strings.h"
#include "console/runs/run_notes_text.h"
#include "console/runs/run_outcomes.h"
#include "idl/orvane_dotfield.h"
#include "idl/orvane_gui.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/variant_arrays.h"
#include "platform/ui/control.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {
namespace {

// Base widths for the number column, the membership column and each model column; each is passed
// to fittedColumnWidth with a sample or header text.
constexpr std::int32_t kNumberWidth = 45;
constexpr std::int32_t kMembershipWidth = 75;
constexpr std::int32_t kColumnWidth = 130;

}  // namespace

TrainedClusterController::TrainedClusterController(ConcreteModelPtr model, ClusterRetrainer retrain,
                                                   BasisEventViewer showEvent)
    : model_(std::move(model)),
      retrain_(std::move(retrain)),
      showEvent_(std::move(showEvent)),
      period_(kPeriodCategory, kFirstPeriodItem, false) {}

void TrainedClusterController::Populate(const ComPtr<Dispatch>& splitter) {
  splitter_ = splitter;
  const ComPtr<Dispatch> decorator = dispatchOf(getProperty(*splitter, L"upperDecorator"));
  putProperty(*decorator, L"titleText", Variant(cluster_text::kTrainingResultsTitle));
  putProperty(*decorator, L"buttonTrainNow", Variant(std::int32_t{1}));

  putProperty(*splitter, L"upperPaneCLSID", Variant(guidToBstr(kPropertyListClass.clsid)));
  propertyList_ = dispatchOf(getProperty(*splitter, L"upperControl"));
  // Filling the list runs BuildClusterCategories, which loads columns_ and the basis events; the
  // column headers below are built from columns_, so this must come first.
  fillList(*propertyList_, [this](Dispatch& categories) { BuildClusterCategories(categories); });

  putProperty(*splitter, L"lowerPaneCLSID", Variant(guidToBstr(kDotfieldViewClass.clsid)));
  list_ = dispatchOf(getProperty(*splitter, L"lowerControl"));
  callMethod(*list_, L"SetListEnable", {Variant(std::int32_t{1})});
  // Headers and memberships read whole at any font size.
  std::vector<std::wstring> names{cluster_text::kNumberHeader, cluster_text::kMembershipHeader};
  // "9999" sizes the number column for up to four digits; the membership column is sized for its
  // header.
  std::vector<Variant> widths{Variant(fittedColumnWidth(kNumberWidth, L"9999")),
                              Variant(fittedColumnWidth(kMembershipWidth, cluster_text::kMembershipHeader))};
  for (const ColumnDefinition& column : columns_) {
    names.push_back(column.name);
    widths.push_back(Variant(fittedColumnWidth(kColumnWidth, column.name)));
  }
  callMethod(*list_, L"setColumnHeaders", {makeVariantArrayFromStrings(names), makeVariantArray(std::move(widths))});
  // shared_from_this needs the controller to be owned by a shared pointer. The data source and the
  // decorator observer get only weak references, so they never keep the page alive.
  const auto self = std::static_pointer_cast<TrainedClusterController>(shared_from_this());
  const std::weak_ptr<TabularRowSource> rows = self;
  putProperty(*list_, L"dataSource", Variant::fromDispatch(createTabularDataSource(std::make_shared<ProxyCallback>(rows))));
  putProperty(*splitter, L"callbacks",
              Variant::fromDispatch(createSplitDecoratorObserver(std::weak_ptr<SplitDecoratorCallback>(self))));
  // The data source is set before this refresh, so the first rows already come from the basis
  // events loaded above.
  callMethod(*list_, L"RefreshNow");
}

// Numbers its string items from 0 and returns how many it added, so the results category can
// continue the numbering.
std::int32_t TrainedClusterController::addColumnValues(Dispatch& categories) {
  const ComPtr<Dispatch> values = addCategory(categories, kColumnValuesCategory, cluster_text::kColumnValues);
  std::int32_t nextId = 0;
  // A misc cluster counts as global when there is no family or when its display name equals the
  // family's cluster name for a null argument.
  if (model_->isMiscCluster()) {
    // A family without clusterization columns has one cluster for all its events, named after
    // the family.
    const bool global = !model_->family() || model_->displayName() == model_->family()->clusterName(nullptr);
    addReadOnlyText(*values, nextId++, global ? cluster_text::kGlobalCluster : cluster_text::kMiscCluster, L"");
    return nextId;
  }
  const SingleClusterPtr& definition = model_->singleCluster();
  // A cluster with no defining values is shown as the global one.
  if (definition->values.empty()) {
    addReadOnlyText(*values, nextId++, cluster_text::kGlobalCluster, L"");
    return nextId;
  }
  // One read-only item per defining column; a null value shows as empty text.
  for (const auto& [column, value] : definition->values)
    addReadOnlyText(*values, nextId++, column, value.isNull() ? std::wstring() : toText(value));
  return nextId;
}

void TrainedClusterController::BuildClusterCategories(Dispatch& categories) {
  // String items are numbered across both categories in the order they are added.
  std::int32_t nextId = addColumnValues(categories);

  const ComPtr<Dispatch> results = addCategory(categories, kResultsCategory, cluster_text::kTrainingResults);
  Serializer& serializer = model_->serializer();
  serializer.loadModelColumns(columns_);
  // Cleared before loading so that an untrained model shows no stale basis events; rowCount reads
  // basisEvents_ directly.
  basisEvents_.clear();
  results_ = LearningResults{};
  statistics_ = ModelStatistics{};
  if (model_->isTrained()) {
    serializer.loadModelStatistics(columns_, statistics_, false);
    serializer.loadBasisEventsList(statistics_, results_, basisEvents_);
    addReadOnlyText(*results, nextId++, cluster_text::kEtta, toText(Variant(results_.etta)));
    addReadOnlyText(*results, nextId++, cluster_text::kQuadraticForm, toText(Variant(results_.quadraticForm)));
    addReadOnlyText(*results, nextId++, cluster_text::kBasisEventCount,
                    std::to_wstring(static_cast<std::int64_t>(basisEvents_.size())));
  } else {
    addReadOnlyText(*results, nextId++, cluster_text::kNotTrained, L"");
  }
  // However the last training of the cluster ended (stopped, failed, the baseline created), its
  // page says so until the next one, whatever was clicked meanwhile: when and its status here,
  // the whole of it in the lower pane's title, which wraps.
  const ClusterTrainingOutcome last = lastTrainingOf(*model_);
  // A recorded run gives its time and status. A baseline without a record gives its save time only
  // when it is positive, else empty text. With neither, no lines are added.
  if (last.record) {
    addReadOnlyText(*results, nextId++, cluster_text::kLastTraining, runTimeText(last.record->at));
    addReadOnlyText(*results, nextId++, cluster_text::kLastTrainingOutcome,
                    statusText(last.record->status, last.record->mail));
  } else if (last.notRecorded) {
    // A baseline whose run kept no record: when it was saved is all there is to say of it.
    addReadOnlyText(*results, nextId++, cluster_text::kLastTraining,
                    last.notRecorded->at > 0 ? runTimeText(last.notRecorded->at) : std::wstring());
    addReadOnlyText(*results, nextId++, cluster_text::kLastTrainingOutcome, training_text::kTrainingNotRecordedUndated);
  }
  // On the first Populate, splitter_ is already set, so the lower title is written here too.
  showLastTraining(last);

  ModelFamily& family = *model_->family();
  TimePeriod period;
  std::wstring dateColumn;
  // After a retraining, the chosen period overrides the family's stored training dates.
  if (keptPeriod_)
    std::tie(period, dateColumn) = *keptPeriod_;
  else
    family.configuration().loadTrainingDates(period, dateColumn);
  period_.AddPeriodCategory(categories, trainingSourceFields(family), period, dateColumn,
                            {training_text::kTrainingPeriod, training_text::kFrom, training_text::kTo,
                             training_text::kLastDays});
}

void TrainedClusterController::showLastTraining(const ClusterTrainingOutcome& last) {
  if (splitter_)
    putProperty(*dispatchOf(getProperty(*splitter_, L"lowerDecorator")), L"titleText",
                Variant(joinedLines(lastTrainingLines({last}))));
}

bool TrainedClusterController::OnChoiceChanged(const ComPtr<Dispatch>& item) {
  const std::int32_t id = uniqueIdOf(*item);
  // Only the period's type and time-column choices are handled; the period controller decides the
  // rest.
  if (id == period_.periodTypeId() || id == period_.timeColumnId()) return period_.OnChoiceChanged(item);
  return false;
}

void TrainedClusterController::fetchRow(std::int32_t row, Variant& data) {
  // The message counts from one: row 4 reports basis event 5.
  if (row < 0 || row >= rowCount()) throw std::out_of_range("The cluster has no basis event " + std::to_string(row + 1));
  const auto index = static_cast<std::size_t>(row);
  const EventAccessor event(basisEvents_[index], statistics_, nullptr);
  // Cells: the one-based number, the membership, or 0.0 when results_ holds fewer memberships than
  // there are events, then each column's value from the event's first row, or null when it has no
  // rows.
  std::vector<Variant> cells{Variant(row + 1),
                             Variant(index < results_.memberships.size() ? results_.memberships[index] : 0.0f)};
  for (std::int32_t c = 0; c < event.columnCount(); ++c)
    cells.push_back(event.rowCount() > 0 ? event.value(0, c) : Variant::null());
  data = makeVariantArray(std::move(cells));
}

TrainingScope TrainedClusterController::trainingScope(const TimePeriod& period, const std::wstring& timeColumn) const {
  TrainingScope scope;
  scope.family = model_->family();
  // Without a date column the scope has no filter, so the retraining covers all of the family's
  // data.
  if (period_.IsDateFilterColumn(timeColumn)) scope.filter = createFilter(period, timeColumn);
  return scope;
}

void TrainedClusterController::onButtonClicked(std::int32_t, bool) {
  // Does nothing before Populate has created the property list, or when no retrainer was given.
  if (!propertyList_ || !retrain_) return;
  TimePeriod period;
  std::wstring timeColumn;
  period_.ReadPeriod(*dispatchOf(getProperty(*propertyList_, L"categories")), period, timeColumn);
  const std::vector<TrainResult> rows = retrain_(listWindow(), trainingScope(period, timeColumn), *model_);
  // Success is judged by the first result row only; no rows counts as failure.
  const bool succeeded = !rows.empty() && rows.front().successful;
  userDialogs().showMessage(listWindow(), succeeded ? MessageIcon::Information : MessageIcon::Warning,
                            succeeded ? cluster_text::kTrainingSucceeded : cluster_text::kTrainingFailed,
                            rows.empty() ? std::wstring(cluster_text::kNoDetails) : rows.front().details,
                            Modality::Window);
  // The page shows the outcome, whichever it was, and a new baseline, with the period the user
  // chose for the retraining still there.
  keptPeriod_.emplace(period, timeColumn);
  RebuildPage();
}

void TrainedClusterController::RebuildPage() {
  if (!propertyList_) return;
  // The property list is cleared before it is refilled.
  callMethod(*propertyList_, L"ClearAll");
  fillList(*propertyList_, [this](Dispatch& categories) { BuildClusterCategories(categories); });
  if (list_) callMethod(*list_, L"RefreshNow");
}

void TrainedClusterController::onDblClick(std::int32_t row) {
  if (row < 0 || row >= rowCount() || !showEvent_) return;
  try {
    // The feeder's callback moves the list's selection to the row the dialog steps to.
    PropDlgCallback feeder(row, statistics_, results_, basisEvents_,
                           [this](std::int32_t previous, std::int32_t current) { selectListRow(previous, current); });
    ModelFamily& family = *model_->family();
    // Thresholds come from the family's first classification, and only when it has any.
    if (!family.hasNoClassifications()) {
      ClassificationSettings settings;
      family.configuration().loadClassificationSettings(settings, *family.classificationsBegin()->second,
                                                        model_.get());
      feeder.thresholds() = settings.thresholds;
    }
    model_->serializer().loadSequenceSettings(feeder.sequence());
    showEvent_(listWindow(), feeder);
  } catch (...) {
    // The list calls back from its own event handling: nothing may escape into it.
    reportError(listWindow(), cluster_text::kEventProperties, std::current_exception());
  }
}

// previous is ignored. The first item view inside the list control gets the current row selected
// as a whole row and scrolled into view.
void TrainedClusterController::selectListRow(std::int32_t, std::int32_t current) {
  Control* control = list_ ? controlOf(*list_) : nullptr;
  auto* view = control && control->widget() ? control->widget()->findChild<QAbstractItemView*>() : nullptr;
  if (!view || !view->model()) return;
  const QModelIndex index = view->model()->index(current, 0);
  view->selectionModel()->setCurrentIndex(index,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view->scrollTo(index);
}

QWidget* TrainedClusterController::listWindow() const {
  Control* control = list_ ? controlOf(*list_) : nullptr;
  // Falls back to the splitter's control when the list has none; the result is the top-level
  // window, or null.
  if (!control && splitter_) control = controlOf(*splitter_);
  return control && control->widget() ? control->widget()->window() : nullptr;
}

}  // namespace orvane
