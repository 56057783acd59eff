// SchedulingController: the baseline part of the "Baseline Settings" page. It adds the training
// period, the traffic direction, the training filters and the sampling to the page's
// PropertyList, writes every change into the family's configuration at once (the whole page is
// read and checked first, so a period is never saved without its sampling), owns the upper
// pane's title and its "Create Baseline" button, and shows the training results in the lower
// list, whose title says how the last training of each cluster ended, after a restart too. Its
// items have the ids 64 to 2000 (DataAndAnalysisRouter). GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/filter/event_filter_clause.h"
#include "analysis/store/model_tree.h"
#include "console/pages/common/abstract_controller.h"
#include "console/pages/baseline/data_and_analysis_routing.h"
#include "console/pages/common/time_period_controller.h"
#include "console/runs/baseline_training.h"

namespace orvane {

// Edits the family's training filters from their text; the new filter, or nothing when the
// user cancelled.
using TrainingFilterEditor =
    std::function<std::optional<EventFilterClausePtr>(const std::wstring& text, const ModelColumns& columns,
                                                      ModelFamilyConfig& config)>;
// Trains the family (behind the progress window) and gives the result rows.
using BaselineTrainer = std::function<std::vector<TrainResult>(ModelFamily& family)>;

class SchedulingController final : public AbstractController,
                                   public BaselineScheduling,
                                   public SplitDecoratorCallback,
                                   public DataFilterPopupHandler {
 public:
  static constexpr std::int32_t kPeriodCategory = 1001;
  static constexpr std::int32_t kTrafficCategory = 1002;
  static constexpr std::int32_t kFiltersCategory = 1003;
  static constexpr std::int32_t kSamplingCategory = 1004;
  static constexpr std::int32_t kScheduleCategory = 1005;
  static constexpr std::int32_t kFirstPeriodItem = 65;
  static constexpr std::int32_t kInternalInterfacesItem = 70;
  static constexpr std::int32_t kTrafficColumnItem = 71;
  static constexpr std::int32_t kTrafficTypeItem = 72;
  static constexpr std::int32_t kFiltersItem = 73;
  static constexpr std::int32_t kMaxEventsItem = 74;
  static constexpr std::int32_t kDefaultSamplingItem = 75;
  static constexpr std::int32_t kSamplingItem = 76;
  static constexpr std::int32_t kHoldoutItem = 77;

  SchedulingController(ModelFamilyPtr family, BaselineTrainer train, TrainingFilterEditor editFilters);

  // The page is set up by the router's page, which calls PopulateSplitView.
  void Populate(const ComPtr<Dispatch>&) override {}
  // Sets the upper pane's title and button and adds the categories.
  void PopulateSplitView(Dispatch& splitter);
  // The lower list's columns for the training results.
  void InitResultsTable(Dispatch& splitter);
  void BuildPageCategories(Dispatch& categories);

  bool OnChoiceChanged(const ComPtr<Dispatch>& item) override;
  bool OnBoolChanged(const ComPtr<Dispatch>& item) override;
  bool OnStringChanged(const ComPtr<Dispatch>& item) override;
  void RefreshTrainSchedule() override;
  void SaveBaselineSettings() override;
  void onClick(std::wstring& out, const std::wstring& in, std::int32_t propertyId) override;
  // "Create Baseline": saves the page, trains and shows the rows in the lower list.
  void onButtonClicked(std::int32_t buttonCode, bool upperPane) override;

  const std::vector<TrainResult>& lastResults() const { return results_; }

 private:
  Dispatch& categories() const;
  // The action of a pop-up editor item: onClick of this controller.
  ComPtr<Dispatch> popupAction();
  FieldDescriptors trainingColumns() const;
  // The sampling category's cells as training holds them.
  void showSampling(Dispatch& sampling, const TrainingSettings& training);
  // The lower list's columns, at their first widths (the list then fits them to the rows).
  void setResultsColumns();
  // Saves the page after a change; when it refuses, the sampling cells show the stored
  // settings again before the refusal propagates.
  void saveOrShowStored();
  // The lower list's title: how the last training of each cluster ended (last_training_lines.h).
  // The lower pane's title: how the last trainings ended, or, while a training runs, that it
  // runs (its rows show when it ends).
  void showLastTrainings();
  // The run's rows in the lower list (none while it runs).
  void showResultRows();

  ModelFamilyPtr family_;
  BaselineTrainer train_;
  TrainingFilterEditor editFilters_;
  TimePeriodController period_;
  ComPtr<Dispatch> list_;
  ComPtr<Dispatch> categories_;
  ComPtr<Dispatch> lower_;
  ComPtr<Dispatch> lowerDecorator_;
  ModelColumns columns_;
  float samplingCoefficient_ = 1.0f;
  float holdoutCoefficient_ = 0.0f;
  std::vector<TrainResult> results_;
  bool training_ = false;
};

}  // namespace orvane
