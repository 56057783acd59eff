// The controller of the "Baseline Settings" page: it lets the data-source page fill the
// splitter, then adds the baseline and analysis configuration categories to the same property
// list and becomes the list's observer, handing each change on through DataAndAnalysisRouter.
// A splitter button first turns the lower pane from the source's columns into the training
// results, then reaches the baseline part ("Create Baseline"). GUI thread only; owned by a
// shared pointer, like every controller that hands out observers.
#pragma once

#include <memory>

#include "console/pages/common/abstract_controller.h"
#include "console/pages/baseline/analysis_configuration_controller.h"
#include "console/pages/baseline/data_and_analysis_routing.h"
#include "console/pages/data_source/data_source_controller.h"
#include "console/pages/baseline/scheduling_controller.h"

class QWidget;

namespace orvane {

class DataAndAnalysisController final : public AbstractController, public SplitDecoratorCallback {
 public:
  DataAndAnalysisController(std::shared_ptr<DataSourceController> dataSource,
                            std::shared_ptr<SchedulingController> scheduling,
                            std::shared_ptr<AnalysisConfigurationController> analysis);

  // control: the page's RichSplitter.
  void Populate(const ComPtr<Dispatch>& control) override;

  bool OnCategoryChanged(const ComPtr<Dispatch>& category) override { return router_.OnCategoryChanged(category); }
  bool OnChoiceChanged(const ComPtr<Dispatch>& item) override { return router_.OnChoiceChanged(item); }
  bool OnBoolChanged(const ComPtr<Dispatch>& item) override { return router_.OnBoolChanged(item); }
  bool OnPathChanged(const ComPtr<Dispatch>& item) override { return router_.OnPathChanged(item); }
  bool OnStringChanged(const ComPtr<Dispatch>& item) override { return router_.OnStringChanged(item); }
  Variant OnDropdownRequest(const ComPtr<Dispatch>& item) override { return router_.OnDropdownRequest(item); }
  void onButtonClicked(std::int32_t buttonCode, bool upperPane) override;

  // The window the page is shown in (the console's), null before the page is shown.
  QWidget* pageWindow() const;
  const DataAndAnalysisRouter& router() const noexcept { return router_; }

 private:
  std::shared_ptr<DataSourceController> dataSource_;
  std::shared_ptr<SchedulingController> scheduling_;
  std::shared_ptr<AnalysisConfigurationController> analysis_;
  DataAndAnalysisRouter router_;
  ComPtr<Dispatch> splitter_;
};

}  // namespace orvane
