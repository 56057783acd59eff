/*
 * Shows one cluster's classification results for a report: an upper property list of report
 * settings over a lower view holding both a list and charts. Populate sets the two panes' classes,
 * then SetUpView wires images, titles and callbacks, fills the settings page and calls
 * ShowResults. ShowResults opens the stored results through services_.openResults and gives them
 * columns, thresholds, a row limit and list callbacks. It fills the charts before the list may
 * read a row, then writes the lower title from the last run's notes and what lies beyond the
 * listed rows. Results are released before an Analyze and when the page lets them go. Every
 * callback holds a weak reference, so the controller must be owned by a shared pointer.
 */
#include "console/pages/results/classif_results_controller.h"

#include <QTimer>

#include <stdexcept>

#include "analysis/engine/sequence_settings.h"
#include "analysis/runs/analyst_marks.h"
#include "analysis/runs/cluster_classification_results.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "console/pages/common/page_items.h"
#include "console/pages/common/property_access.h"
#include "console/pages/results/results_charts.h"
#include "console/pages/results/results_reading_with_progress.h"
#include "console/pages/results/results_strings.h"
#include "console/pages/common/severity_images.h"
#include "console/pages/results/last_analyze_lines.h"
#include "console/runs/run_notes_text.h"
#include "idl/orvane_dotfield.h"
#include "idl/orvane_gui.h"
#include "platform/com/call_by_name.h"
#include "platform/com/handle_table.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"
#include "platform/oleaut/safe_array_vector.h"
#include "platform/oleaut/variant_arrays.h"
#include "platform/ui/control.h"
#include "platform/win32/string_resources.h"
#include "platform/win32/file_ops.h"

namespace orvane {
namespace {

namespace text = results_text;

// The verdict column is as wide as one and a half other columns.
constexpr std::int32_t kVerdictColumnWidth = 3 * 150 / 2;

using Findings = ClusterClassificationResults::Findings;

// What lies beyond the rows of the findings, with the cause: the row limit, or the analyst's own
// milder marks, which moved events down the list.
std::wstring unlistedFindingsLine(const Findings& found, const std::wstring& rows) {
  // Three wordings, by how many of the unlisted findings the analyst marked milder. With 5 of 40
  // unlisted, 0 marked gives the plain title, 5 marked gives the marked title, and 2 marked gives
  // the partly marked title carrying the 2.
  const std::wstring unlisted = std::to_wstring(found.unlistedFindings), all = std::to_wstring(found.findings);
  if (found.unlistedFindingsMarkedMilder == 0) return formatMessage(text::kUnlistedFindingsTitle, {unlisted, all, rows});
  if (found.unlistedFindingsMarkedMilder == found.unlistedFindings)
    return formatMessage(text::kUnlistedFindingsMarkedTitle, {unlisted, all, rows});
  return formatMessage(text::kUnlistedFindingsPartlyMarkedTitle,
                       {unlisted, all, rows, std::to_wstring(found.unlistedFindingsMarkedMilder)});
}

// Same three cases for events; the partly marked form also gives the unmarked rest. With 7
// unlisted and 3 marked it shows 3 and 4.
std::wstring unlistedEventsLine(const Findings& found) {
  const std::wstring unlisted = std::to_wstring(found.unlistedEvents), all = std::to_wstring(found.events);
  const std::int64_t marked = found.unlistedEventsMarkedMilder;
  if (marked == 0) return formatMessage(text::kUnlistedEventsTitle, {unlisted, all});
  if (marked == found.unlistedEvents) return formatMessage(text::kUnlistedEventsMarkedTitle, {unlisted, all});
  return formatMessage(text::kUnlistedEventsPartlyMarkedTitle,
                       {unlisted, all, std::to_wstring(marked), std::to_wstring(found.unlistedEvents - marked)});
}

}  // namespace

// Throws invalid_argument unless a report, a cluster and the cluster's family are all given.
ClassifResultsController::ClassifResultsController(ClassificationPtr report, ConcreteModelPtr model,
                                                   ClassifResultsServices services)
    : report_(std::move(report)),
      model_(std::move(model)),
      services_(std::move(services)),
      period_(kPeriodCategory, kFirstPeriodItem, model_->family() && model_->family()->hasTypeName()) {
  if (!report_ || !model_ || !model_->family()) throw std::invalid_argument("a results view needs a report and a cluster of a family");
}

// Valid because the constructor refused a cluster without a family.
ModelFamily& ClassifResultsController::family() const { return *model_->family(); }
ModelFamilyConfig& ClassifResultsController::config() const { return family().configuration(); }

// Throws until the property list has been filled.
Dispatch& ClassifResultsController::categories() const {
  if (!categories_) throw std::logic_error("the report settings page has not been built");
  return *categories_;
}

// The lower list's widget, else the property list's, else null. It parents the progress windows
// and the classification run.
QWidget* ClassifResultsController::listWindow() const {
  for (const ComPtr<Dispatch>& control : {list_, propertyList_}) {
    if (!control) continue;
    if (Control* hosted = controlOf(*control)) return hosted->widget();
  }
  return nullptr;
}

// The report's settings as they apply to this cluster.
void ClassifResultsController::loadSettings(ClassificationSettings& settings) const {
  config().loadClassificationSettings(settings, *report_, model_.get());
}

// Loaded on demand: ShowResults loads them only while the list is empty.
void ClassifResultsController::LoadModelColumns() { model_->serializer().loadModelColumns(modelColumns_); }

// The callback holds a weak reference, so the popup never keeps the controller alive.
ComPtr<Dispatch> ClassifResultsController::popupAction() {
  std::weak_ptr<DataFilterPopupHandler> handler =
      std::static_pointer_cast<ClassifResultsController>(shared_from_this());
  return makeCom<DataFilterPopupCallback>(std::move(handler));
}

void ClassifResultsController::Populate(const ComPtr<Dispatch>& control) {
  if (!control) throw ComError(E_POINTER);
  // The pane classes are set before SetUpView asks the splitter for its controls.
  putProperty(*control, L"lowerPaneCLSID", Variant(guidText(kDotfieldViewClass.clsid)));
  putProperty(*control, L"upperPaneCLSID", Variant(guidText(kPropertyListClass.clsid)));
  SetUpView(*control);
}

void ClassifResultsController::SetUpView(Dispatch& splitter) {
  list_ = dispatchOf(getProperty(splitter, L"lowerControl"));
  callMethod(*list_, L"SetChartEnable", {Variant(std::int32_t{1})});
  callMethod(*list_, L"SetListEnable", {Variant(std::int32_t{1})});
  rowImages_ = severityImageList();
  headerImages_ = sortImageList();
  putProperty(*list_, L"imageList", Variant::fromDispatch(ComPtr<Unknown>(rowImages_)));
  putProperty(*list_, L"headerImageList", Variant(static_cast<std::int32_t>(handleOf(*headerImages_))));

  putProperty(*dispatchOf(getProperty(splitter, L"upperDecorator")), L"titleText", Variant(text::kReportSettingsTitle));
  // The lower decorator is kept only for a cluster that can classify. Otherwise its title says the
  // cluster is not trained, and ShowResults never overwrites it.
  lowerDecorator_ = nullptr;
  if (model_->canClassify()) {
    putProperty(*dispatchOf(getProperty(splitter, L"upperDecorator")), L"buttonClassifyNow", Variant(std::int32_t{1}));
    // Its title says what lies beyond the listed rows (ShowResults).
    lowerDecorator_ = dispatchOf(getProperty(splitter, L"lowerDecorator"));
  } else {
    putProperty(*dispatchOf(getProperty(splitter, L"lowerDecorator")), L"titleText", Variant(text::kNotTrainedTitle));
  }
  // A weak reference, so the splitter's callbacks do not keep the controller alive.
  std::weak_ptr<SplitDecoratorCallback> self = std::static_pointer_cast<ClassifResultsController>(shared_from_this());
  putProperty(splitter, L"callbacks", Variant::fromDispatch(ComPtr<Unknown>(createSplitDecoratorObserver(self))));

  propertyList_ = dispatchOf(getProperty(splitter, L"upperControl"));
  fillList(*propertyList_, [this](Dispatch& categories) { FillPage(categories); });
  ShowResults();
}

// Run by the changed listener of ShowResults: the settings page is cleared and filled again, then
// the results are read anew.
void ClassifResultsController::ReadAgain() {
  if (propertyList_) {
    callMethod(*propertyList_, L"ClearAll");
    fillList(*propertyList_, [this](Dispatch& categories) { FillPage(categories); });
  }
  ShowResults();
}

// Headers run membership, principal variables when included, the shown columns, then the mark
// column. Two shown columns with principal variables give five headers, the second 225 wide. The
// results get the same columns first.
void ClassifResultsController::ApplyColumns(Dispatch& category, bool include, bool refresh) {
  const std::vector<std::wstring> shown = ShownColumns(category);
  if (results_) results_->setColumns(shown, include);
  if (list_) {
    std::vector<std::wstring> names{text::kMembership};
    std::vector<Variant> widths{Variant(text::kColumnWidth)};
    if (include) {
      names.push_back(text::kPrincipalVariables);
      widths.emplace_back(kVerdictColumnWidth);
    }
    for (const std::wstring& name : shown) {
      names.push_back(name);
      widths.emplace_back(text::kColumnWidth);
    }
    names.push_back(kMarkHeader);
    widths.emplace_back(text::kColumnWidth);
    callMethod(*list_, L"setColumnHeaders", {makeVariantArrayFromStrings(names), makeVariantArray(widths)});
  }
  if (refresh) ShowResults();
}

// Before the page is filled no headers are set, but a requested refresh still happens.
void ClassifResultsController::applyColumnsOfPage(bool include, bool refresh) {
  if (pageUnfilled_ || !categories_) {
    if (refresh) ShowResults();
    return;
  }
  ApplyColumns(*findCategory(*categories_, kColumnsCategory), include, refresh);
}

// Results count as present exactly when this cluster's database file exists in the report's
// folder.
bool ClassifResultsController::HasResults() const {
  return fileExists(clusterDatabasePath(report_->folderPath(), *model_));
}

void ClassifResultsController::setListSource(const std::shared_ptr<ShownClusterResults>& rows) {
  // A null rows pointer detaches the list from any rows.
  if (!list_) return;
  putProperty(*list_, L"dataSource",
              rows ? Variant::fromDispatch(ComPtr<Unknown>(createTabularDataSource(rows))) : Variant::fromDispatch(nullptr));
}

std::vector<std::wstring> ClassifResultsController::lastRunLines(const std::optional<ResultsMadeBy>& made,
                                                                 bool resultsShown) const {
  // A record that fails to load becomes one indented line holding the error text.
  try {
    return lastAnalyzeLines(loadAnalyzeOutcome(*report_, *model_), made, resultsShown);
  } catch (const std::exception& error) {
    // A record that does not read says so in its place; the results are shown all the same.
    return {text::kTitleIndent + fromUtf8(error.what())};
  }
}

void ClassifResultsController::ShowResults() {
  // Without a database, or with no opener, only the title is updated and any results already held
  // stay.
  if (!HasResults() || !services_.openResults) {
    // Without results the title still says how the last Analyze ended (one that read no event
    // makes none).
    if (lowerDecorator_) putProperty(*lowerDecorator_, L"titleText", Variant(joinedLines(lastRunLines({}, false))));
    return;
  }
  SequenceSettings sequence;
  model_->serializer().loadSequenceSettings(sequence);
  if (modelColumns_.empty()) LoadModelColumns();
  // The last flag is true for a trivial sequence or one whose maximum length is below 2.
  auto stored = std::make_shared<ClusterClassificationResults>(*report_, *model_, modelColumns_,
                                                               sequence.isTrivial || sequence.maxLength < 2);
  // Results another console or process replaced under the page: title, rows and settings are
  // read again together, once the row operation that noticed it has ended.
  std::weak_ptr<ClassifResultsController> changed = std::static_pointer_cast<ClassifResultsController>(shared_from_this());
  // The listener only schedules: the zero-delay timer runs ReadAgain after the current row
  // operation returns, and a controller already gone is skipped.
  stored->setChangedListener([changed] {
    QTimer::singleShot(0, [changed] {
      if (const auto controller = changed.lock()) controller->ReadAgain();
    });
  });
  std::shared_ptr<ShownClusterResults> shown = services_.openResults(std::move(stored), listWindow());
  // The opener may return null, and then the page keeps what it showed.
  if (!shown) return;
  loadSettings(settings_);
  // The previous results are released only when the opener handed back a different object.
  if (results_ && results_ != shown) results_->releaseResults();
  results_.reset();  // the headers are set below without touching the results about to go
  applyColumnsOfPage(includeOfSettings(), false);
  shown->setColumns(shownColumnsNow(), IncludePrincipalVariables());
  shown->setThresholds(settings_.thresholds);
  shown->setMaxRows(settings_.maxEvents2Show);
  std::weak_ptr<ClassifResultsController> self = std::static_pointer_cast<ClassifResultsController>(shared_from_this());
  // The list's rows and selection are reached through weak references.
  shown->setListRefresher([self] {
    if (const auto controller = self.lock(); controller && controller->list_) callMethod(*controller->list_, L"RefreshNow");
  });
  shown->setListSelection(
      [self] {
        std::vector<std::int32_t> rows;
        const auto controller = self.lock();
        if (!controller || !controller->list_) return rows;
        // The list's selected rows arrive as a safe array and are copied into ints.
        Variant selected = callMethod(*controller->list_, L"GetSelectedRows");
        const SafeArrayVector values = SafeArrayVector::attach(selected);
        for (std::int64_t i = 0; i < values.size(); ++i) rows.push_back(toInt32(values.at(i)));
        return rows;
      },
      [self](std::int32_t row, bool select) {
        const auto controller = self.lock();
        if (!controller || !controller->list_) return;
        // The setter selects one row, or clears the whole selection.
        if (select)
          callMethod(*controller->list_, L"SelectRow", {Variant(row)});
        else
          callMethod(*controller->list_, L"ClearSelection");
      });
  // The charts are filled before the list reads a row: a long filling reads the results on the
  // progress window's worker, and nothing else may use them meanwhile.
  setListSource(nullptr);
  results_ = std::move(shown);
  std::optional<ResultsViewReading> read;
  try {
    // If the charts fail, the list is attached again and the error goes on to the caller; the
    // title is not updated.
    read = FillCharts(settings_.maxEvents2Show);
  } catch (...) {
    setListSource(results_);  // the table still lists the rows the charts failed to read
    throw;
  }
  setListSource(results_);
  ShowResultsTitle(read);
}

// Line order: the last run's lines, the stop note with its cuts, lines left out, log clock lines,
// then at most one unlisted line (findings before events before rows), then the charts' cut.
void ClassifResultsController::ShowResultsTitle(const std::optional<ResultsViewReading>& read) {
  if (!lowerDecorator_ || !results_) return;
  const ResultsRunNotes notes = results_->runNotes();
  std::vector<std::wstring> lines = lastRunLines(notes.madeBy, true);
  if (const std::optional<StoppedRunNote>& stop = notes.stopped) {
    // With no events kept the stop is told by its own line, not by a count of zero.
    const std::wstring kept = stop->eventsKept > 0
                                  ? formatMessage(text::kStoppedRunTitle, {std::to_wstring(stop->eventsKept)})
                                  : std::wstring(text::kStoppedRunNothingTitle);
    lines.push_back(kept);
    for (const std::wstring& cut : cutByStopLines(*stop)) lines.push_back(text::kTitleIndent + cut);
  }
  if (notes.linesLeftOut.any()) lines.push_back(text::kTitleIndent + linesLeftOutText(notes.linesLeftOut));
  for (const std::wstring& clock : notes.logClock) lines.push_back(text::kTitleIndent + clock);
  // Counted with the charts' reading (behind the progress window for a long list); counted here
  // when the title is asked for without it.
  const ClusterClassificationResults::Findings found = read ? read->findings : results_->findings();
  // The row limit, shown in the findings and rows lines.
  const std::wstring rows = std::to_wstring(settings_.maxEvents2Show);
  if (found.unlistedFindings > 0)
    lines.push_back(unlistedFindingsLine(found, rows));
  else if (found.unlistedEvents > 0)
    lines.push_back(unlistedEventsLine(found));
  else if (found.unlistedRows > 0)
    lines.push_back(formatMessage(text::kUnlistedRowsTitle,
                                  {std::to_wstring(found.unlistedRows), std::to_wstring(found.rows), rows}));
  // The progress window said it as the reading stopped; the page says it as long as it is so.
  if (read && read->points.rows() < read->rows)
    lines.push_back(formatMessage(text::kChartsCutTitle,
                                  {std::to_wstring(read->points.rows()), std::to_wstring(read->rows)}));
  putProperty(*lowerDecorator_, L"titleText", Variant(joinedLines(lines)));
}

// Chart views are saved only when results were shown, and after the results are released.
void ClassifResultsController::ReleaseResults() {
  if (!results_) return;
  results_->releaseResults();
  results_.reset();
  SaveChartViews();
  setListSource(nullptr);
}

// Nothing is read without results or a list. Otherwise the results are read behind the progress
// window and the charts get the points read.
std::optional<ResultsViewReading> ClassifResultsController::FillCharts(std::int32_t maximum) {
  if (!results_ || !list_) return std::nullopt;
  ResultsViewReading read = readResultsViewWithProgress(listWindow(), *results_, maximum);
  fillResultCharts(*list_, results_->chartFeeder(), model_->serializer(), read.points);
  return read;
}

// Both chart-view calls do nothing without a list.
void ClassifResultsController::LoadChartView(std::int32_t chart) {
  if (list_) loadChartView(*list_, model_->serializer(), chart);
}

void ClassifResultsController::SaveChartViews() {
  if (list_) saveChartViews(*list_, model_->serializer());
}

// Chart views are saved and the list detached before the run, and the results released because the
// run replaces the database their rows read.
void ClassifResultsController::onButtonClicked(std::int32_t, bool) {
  if (list_) {
    if (results_) SaveChartViews();
    setListSource(nullptr);
  }
  if (results_) {
    results_->releaseResults();  // the run replaces the database the rows read
    results_.reset();
  }
  if (services_.classify) services_.classify(listWindow(), *report_, *model_);
  // Whatever the run left on disk is shown, table and charts alike, so that neither is stale.
  ShowResults();
  // The charts are enabled again only when the run left results to show.
  if (list_ && results_) callMethod(*list_, L"SetChartEnable", {Variant(std::int32_t{1})});
}

}  // namespace orvane
