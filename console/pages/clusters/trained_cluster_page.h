// TrainedClusterController: the page of one cluster model. The upper pane shows what defines the
// cluster, what its training found (etta, quadratic form, number of basis events), when and how
// its last training ended (run_outcomes.h; the lower pane's title says it whole) and a training
// period; its "Create Baseline" button retrains this cluster alone over that period. The lower
// list holds the basis events; a double click opens "Event Properties" on one. The period is
// never saved: it only feeds the next retraining. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/engine/compiled_event.h"
#include "analysis/engine/learning_results.h"
#include "analysis/engine/model_statistics.h"
#include "analysis/store/model_tree.h"
#include "console/pages/baseline/last_training_lines.h"
#include "console/pages/common/abstract_controller.h"
#include "console/pages/common/time_period_controller.h"
#include "console/runs/baseline_training.h"

class QWidget;

namespace orvane {

class CEventPropsDlg_callback;

// Retrains the cluster over the scope (behind the progress window) and gives its result rows.
using ClusterRetrainer = std::function<std::vector<TrainResult>(QWidget* parent, const TrainingScope& scope,
                                                                ConcreteModel& model)>;
// Shows the "Event Properties" dialog over parent, fed by feeder, in the basis-event layout.
using BasisEventViewer = std::function<void(QWidget* parent, CEventPropsDlg_callback& feeder)>;

class TrainedClusterController final : public AbstractController,
                                       public TabularRowSource,
                                       public SplitDecoratorCallback {
 public:
  static constexpr std::int32_t kColumnValuesCategory = 0;
  static constexpr std::int32_t kResultsCategory = 1;
  static constexpr std::int32_t kPeriodCategory = 2;
  static constexpr std::int32_t kFirstPeriodItem = 1001;

  TrainedClusterController(ConcreteModelPtr model, ClusterRetrainer retrain, BasisEventViewer showEvent);

  void Populate(const ComPtr<Dispatch>& splitter) override;
  // The period's type and time column; other items answer false.
  bool OnChoiceChanged(const ComPtr<Dispatch>& item) override;

  std::int32_t rowCount() override { return static_cast<std::int32_t>(basisEvents_.size()); }
  // [row + 1, the event's own membership, its first row's value of every model column].
  void fetchRow(std::int32_t row, Variant& data) override;
  void cacheHint(std::int32_t, std::int32_t) override {}
  void onDblClick(std::int32_t row) override;
  // "Create Baseline": retrains over the chosen period and tells the outcome; the page is
  // rebuilt with it (and a new baseline), keeping the chosen period.
  void onButtonClicked(std::int32_t buttonCode, bool upperPane) override;

  // Builds the categories and refills both panes; does nothing on a page never shown.
  void RebuildPage();

  const ComPtr<Dispatch>& propertyList() const noexcept { return propertyList_; }
  const ComPtr<Dispatch>& list() const noexcept { return list_; }

 private:
  // The scope of a retraining over the period read from the page (no filter unless timeColumn
  // is a date column).
  TrainingScope trainingScope(const TimePeriod& period, const std::wstring& timeColumn) const;
  void BuildClusterCategories(Dispatch& categories);
  // The definition's items; answers the id of the next string item.
  std::int32_t addColumnValues(Dispatch& categories);
  void selectListRow(std::int32_t previous, std::int32_t current);
  // The lower pane's title: the whole outcome of the cluster's last training.
  void showLastTraining(const ClusterTrainingOutcome& last);
  QWidget* listWindow() const;

  ConcreteModelPtr model_;
  ClusterRetrainer retrain_;
  BasisEventViewer showEvent_;
  ComPtr<Dispatch> splitter_;
  ComPtr<Dispatch> propertyList_;
  ComPtr<Dispatch> list_;
  ModelColumns columns_;
  ModelStatistics statistics_;
  LearningResults results_;
  CompiledEventList basisEvents_;
  TimePeriodController period_;
  // The period the page shows after a retraining: the one chosen for it, not the family's.
  std::optional<std::pair<TimePeriod, std::wstring>> keptPeriod_;
};

}  // namespace orvane
