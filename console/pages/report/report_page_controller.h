// ClassificationController: the page of a custom model's report. The data-source page fills
// the splitter (the report's own classification source, ids below 1000); this controller adds
// the reporting period (1001-1005), the data filter (1006), the search, sort and principal
// variables settings (1007-1011) and the mail category (3000-3004), becomes the list's
// observer and routes each change by the item's id. Every change of its own is saved in the
// report's settings at once. "Analyze" classifies every cluster of the family into the report
// and lists a row per cluster in the lower pane. GUI thread only; owned by a shared pointer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "analysis/store/model_tree.h"
#include "console/pages/common/abstract_controller.h"
#include "console/pages/data_source/data_source_controller.h"
#include "console/pages/report/export_mail_controller.h"
#include "console/pages/baseline/scheduling_controller.h"
#include "console/pages/common/time_period_controller.h"
#include "console/runs/baseline_training.h"

namespace orvane {

// Classifies the report's clusters (behind the progress window) and gives the rows.
using ReportAnalyzer = std::function<std::vector<TrainResult>(Classification& report, ModelFamily& family)>;

class ClassificationController final : public AbstractController,
                                       public SplitDecoratorCallback,
                                       public DataFilterPopupHandler {
 public:
  static constexpr std::int32_t kPeriodCategory = 1001;
  static constexpr std::int32_t kFirstPeriodItem = 1001;
  static constexpr std::int32_t kFiltersCategory = 1002;
  static constexpr std::int32_t kFiltersItem = 1006;
  static constexpr std::int32_t kOtherCategory = 1003;
  static constexpr std::int32_t kExhaustiveItem = 1007;
  static constexpr std::int32_t kMaxEventsItem = 1008;
  static constexpr std::int32_t kSortItem = 1009;
  static constexpr std::int32_t kComputationItem = 1010;
  static constexpr std::int32_t kIncludeVariablesItem = 1011;
  static constexpr std::int32_t kFirstOwnId = 1000;

  // analyze and editFilter empty: the progress window and the filter editor over the page.
  ClassificationController(ModelFamilyPtr family, ClassificationPtr report,
                           std::shared_ptr<DataSourceController> dataSource, ReportAnalyzer analyze = {},
                           TrainingFilterEditor editFilter = {});

  // control: the page's RichSplitter.
  void Populate(const ComPtr<Dispatch>& control) override;
  void AddReportCategories(Dispatch& categories);

  bool OnCategoryChanged(const ComPtr<Dispatch>& category) override;
  bool OnChoiceChanged(const ComPtr<Dispatch>& item) override;
  bool OnBoolChanged(const ComPtr<Dispatch>& item) override;
  bool OnPathChanged(const ComPtr<Dispatch>& item) override;
  bool OnStringChanged(const ComPtr<Dispatch>& item) override;
  Variant OnDropdownRequest(const ComPtr<Dispatch>& item) override;
  // "Analyze": the results table in the lower pane, filled by a run over every cluster.
  void onButtonClicked(std::int32_t buttonCode, bool upperPane) override;
  // The filter editor of "Data Filters"; the text stays when the user cancels.
  void onClick(std::wstring& out, const std::wstring& in, std::int32_t propertyId) override;

  // Shows the period of the source now configured, and saves.
  void RefreshReportPeriod();
  // Reads the page's own items into the report's settings and saves them; a text that is no
  // number throws and saves nothing.
  void SaveReportSettings();

  const std::vector<TrainResult>& lastResults() const noexcept { return results_; }

 private:
  Dispatch& categories() const;
  FieldDescriptors sourceColumns() const;
  // A change the data-source part handles shows the source's columns in the lower pane again.
  DataSourceController& dataSourceAfterTableView();

  ModelFamilyPtr family_;
  ClassificationPtr report_;
  std::shared_ptr<DataSourceController> dataSource_;
  ReportAnalyzer analyze_;
  TrainingFilterEditor editFilter_;
  TimePeriodController period_;
  std::shared_ptr<ExportMailController> mail_;
  ComPtr<Dispatch> splitter_;
  ComPtr<Dispatch> categories_;
  bool tableStructureShown_ = false;
  std::vector<TrainResult> results_;
};

}  // namespace orvane
