// ClassifResultsController: the results view of one cluster of a report. The upper pane of its
// RichSplitter is the "Report Settings" page (the report's settings for this cluster: shown
// columns, severity thresholds, reporting period, data filters, severity levels and other
// settings) with the "Analyze" button; the lower pane is a DotfieldView with the "Table" tab
// (the cluster's classified events) and the two charts (results_charts.h).
//
// Every accepted change is written at once into the report's settings for this cluster; a
// number that does not convert raises its error and stores nothing of that change. "Analyze"
// saves the chart views, classifies the cluster and then shows the stored results again (table
// and charts), whatever the family's kind.
//
// Item ids: categories 1001 to 1006; the column items 1000 + i stop at 2000 (at most 1000
// source columns are listed, then "DistinctCounter"), so they never reach the settings' items
// 2001 to 2019. The report's data-source page keeps the ids below 1000.
//
// Owned by a shared pointer (the observers it hands out hold weak references). The report and
// the model must outlive it. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/filter/event_filter_clause.h"
#include "analysis/store/family_settings.h"
#include "analysis/store/model_tree.h"
#include "console/pages/common/abstract_controller.h"
#include "console/pages/results/results_reading_with_progress.h"
#include "console/pages/results/shown_cluster_results.h"
#include "console/pages/common/time_period_controller.h"
#include "console/runs/cluster_classification_run.h"
#include "platform/ui/image_list.h"

class QWidget;

namespace orvane {

// Edits the report's data filters from their text; the new filter (null for none), or nothing
// when the user cancelled.
using ReportFilterEditor = std::function<std::optional<EventFilterClausePtr>(
    const std::wstring& text, const ModelColumns& columns, ModelFamilyConfig& config, const Classification& report,
    QWidget* owner)>;
// Classifies the cluster into the report (behind the progress window in the console).
using ReportClusterClassifier =
    std::function<ClusterClassificationRunResult(QWidget* owner, Classification& report, ConcreteModel& model)>;

struct ClassifResultsServices {
  ShownResultsOpener openResults;
  ReportClusterClassifier classify;
  ReportFilterEditor editFilters;
};

class ClassifResultsController : public AbstractController,
                                 public SplitDecoratorCallback,
                                 public DataFilterPopupHandler {
 public:
  static constexpr std::int32_t kColumnsCategory = 1001;
  static constexpr std::int32_t kThresholdsCategory = 1002;
  static constexpr std::int32_t kPeriodCategory = 1003;
  static constexpr std::int32_t kFiltersCategory = 1004;
  static constexpr std::int32_t kSeveritiesCategory = 1005;
  static constexpr std::int32_t kOtherCategory = 1006;
  static constexpr std::int32_t kFirstColumnItem = 1000;
  static constexpr std::int32_t kLastColumnItem = 2000;
  static constexpr std::int32_t kHighThresholdItem = 2001;
  static constexpr std::int32_t kMediumThresholdItem = 2002;
  static constexpr std::int32_t kLowThresholdItem = 2003;
  static constexpr std::int32_t kFirstPeriodItem = 2004;
  static constexpr std::int32_t kFiltersItem = 2009;
  static constexpr std::int32_t kCriticalItem = 2010;
  static constexpr std::int32_t kExhaustiveItem = 2014;
  static constexpr std::int32_t kMaxEventsItem = 2015;
  static constexpr std::int32_t kMaxShownItem = 2016;
  static constexpr std::int32_t kSortItem = 2017;
  static constexpr std::int32_t kTopmostItem = 2018;
  static constexpr std::int32_t kIncludeVerdictItem = 2019;
  // topmostMode's flag: principal variables are left out of the results.
  static constexpr std::int32_t kTopmostHidden = 0x100;

  ClassifResultsController(ClassificationPtr report, ConcreteModelPtr model, ClassifResultsServices services);

  // control: the created RichSplitter; its panes become a PropertyList over a DotfieldView.
  void Populate(const ComPtr<Dispatch>& control) override;
  // Takes the splitter's two controls, fills the page and shows the stored results.
  void SetUpView(Dispatch& splitter);
  void FillPage(Dispatch& categories);
  // Fills the page once the report has a classification source.
  void RefillPageIfNeeded();
  // Rebuilds the period's time-column choices from the report's current source and saves the page.
  void RefreshPeriodForSource();
  void SaveReportSettings(ClassificationSettings& settings);
  // The names of the column items that are enabled and ticked, in item order.
  std::vector<std::wstring> ShownColumns(Dispatch& category) const;
  void ApplyColumns(Dispatch& category, bool include, bool refresh);
  // The value of "Include Principal Variables into classification results".
  bool IncludePrincipalVariables() const;
  void ShowResults();
  // The page's settings, title and rows read again together (the results were replaced under it).
  void ReadAgain();
  // Drops the shown results (the view is being hidden): saves the chart views and closes the
  // database. Nothing happens without shown results.
  void ReleaseResults();
  // The cluster's results database exists.
  bool HasResults() const;
  void LoadModelColumns();
  // Fills the charts with the points of the listed rows; answers what it read (none without a
  // list to fill).
  std::optional<ResultsViewReading> FillCharts(std::int32_t maximum);
  // The list's title says, a line each, how the last Analyze of the cluster ended and which run
  // made the results (last_analyze_lines.h), what the run that left the results told of them
  // (that a stop cut it, what the results keep and which analyses it cut; the lines of the
  // source it left out as damaged), and what the row limit leaves out, for every type of family:
  // findings first (none of whose events is listed, then events of listed findings), else the
  // rows beyond the limit; and, after a reading of the charts' points that the user stopped,
  // that the charts show only the first rows; no title when there is nothing to say. Without
  // results the title says how the last Analyze ended, if one did. read: the charts' reading
  // just made, whose count of findings the title gives; without it the title counts them itself.
  void ShowResultsTitle(const std::optional<ResultsViewReading>& read);
  void LoadChartView(std::int32_t chart);
  void SaveChartViews();

  bool OnChoiceChanged(const ComPtr<Dispatch>& item) override;
  bool OnBoolChanged(const ComPtr<Dispatch>& item) override;
  bool OnStringChanged(const ComPtr<Dispatch>& item) override;
  // "Analyze".
  void onButtonClicked(std::int32_t buttonCode, bool upperPane) override;
  // The data filters' "..." button.
  void onClick(std::wstring& out, const std::wstring& in, std::int32_t propertyId) override;

  bool pageUnfilled() const noexcept { return pageUnfilled_; }
  const std::shared_ptr<ShownClusterResults>& results() const noexcept { return results_; }
  const ComPtr<Dispatch>& propertyList() const noexcept { return propertyList_; }
  const ComPtr<Dispatch>& list() const noexcept { return list_; }
  const ConcreteModelPtr& model() const noexcept { return model_; }

 private:
  Dispatch& categories() const;
  ModelFamily& family() const;
  ModelFamilyConfig& config() const;
  QWidget* listWindow() const;
  void loadSettings(ClassificationSettings& settings) const;
  void addColumnItems(Dispatch& categories, const FieldDescriptors& fields);
  void addSettingItems(Dispatch& categories);
  void enableForExhaustiveSearch(bool exhaustive);
  // The shown columns of the page, or those of the stored settings while the page is unfilled.
  std::vector<std::wstring> shownColumnsNow() const;
  bool includeOfSettings() const { return (settings_.topmostMode & kTopmostHidden) == 0; }
  void applyColumnsOfPage(bool include, bool refresh);
  void setListSource(const std::shared_ptr<ShownClusterResults>& rows);
  // The title's lines of the last Analyze; made: the stamp of the results shown.
  std::vector<std::wstring> lastRunLines(const std::optional<ResultsMadeBy>& made, bool resultsShown) const;
  ComPtr<Dispatch> popupAction();

  ClassificationPtr report_;
  ConcreteModelPtr model_;
  ClassifResultsServices services_;
  bool pageUnfilled_ = true;
  ComPtr<Dispatch> propertyList_;
  ComPtr<Dispatch> categories_;
  ComPtr<Dispatch> list_;
  ComPtr<Dispatch> lowerDecorator_;
  std::shared_ptr<ShownClusterResults> results_;
  ModelColumns modelColumns_;
  ClassificationSettings settings_;
  TimePeriodController period_;
  ComPtr<ImageList> rowImages_;
  ComPtr<ImageList> headerImages_;
};

}  // namespace orvane
