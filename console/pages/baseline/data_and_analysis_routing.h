// The "Baseline Settings" page fills one property list from three controllers: the training
// data source (ids below 64), the baseline settings with "Create Baseline" (64 to 2000) and,
// for a family of a built-in model type, the analysis configuration (above 2000). This router
// is the list's one observer and hands each change to the controller whose item it is.
//
// A change the data-source part handled shows the source's columns again in the lower pane
// first, and a change that may have saved another source (a choice among 2, 7, 8, 12, 16 and
// 21, the CSV header flag 23, or any path) refreshes the training period. Drop-down requests
// all belong to the data-source part. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "console/shell/observer_objects.h"

namespace orvane {

// Data-source changes that may have saved another source, after which a page refreshes the
// period it shows: a choice among 2, 7, 8, 12, 16 and 21, the CSV header flag 23 (and any path).
bool choiceMaySaveSource(std::int32_t id) noexcept;
bool flagMaySaveSource(std::int32_t id) noexcept;

// What the baseline part does besides handling its own items.
class BaselineScheduling {
 public:
  virtual ~BaselineScheduling() = default;
  // Shows the training period of the source now configured.
  virtual void RefreshTrainSchedule() = 0;
  virtual void SaveBaselineSettings() = 0;
};

class DataAndAnalysisRouter final : public PropertyChangeHandler {
 public:
  static constexpr std::int32_t kFirstBaselineId = 64;
  static constexpr std::int32_t kLastBaselineId = 2000;

  // showSourceColumns turns the lower pane back into the source's columns.
  DataAndAnalysisRouter(PropertyChangeHandler& dataSource, std::function<void()> showSourceColumns,
                        PropertyChangeHandler& baseline, BaselineScheduling& scheduling,
                        PropertyChangeHandler& analysis);

  bool OnCategoryChanged(const ComPtr<Dispatch>& category) override;
  bool OnChoiceChanged(const ComPtr<Dispatch>& item) override;
  bool OnBoolChanged(const ComPtr<Dispatch>& item) override;
  bool OnPathChanged(const ComPtr<Dispatch>& item) override;
  bool OnStringChanged(const ComPtr<Dispatch>& item) override;
  Variant OnDropdownRequest(const ComPtr<Dispatch>& item) override;

  // The lower pane now shows the training results (a splitter button was pressed).
  void resultsShown() { sourceColumnsShown_ = false; }
  // The lower pane shows the source's columns again (the page was filled anew).
  void sourceColumnsFilled() { sourceColumnsShown_ = true; }
  bool sourceColumnsShown() const { return sourceColumnsShown_; }

 private:
  enum class Part { DataSource, Baseline, Analysis };
  static Part partOf(Dispatch& item);
  PropertyChangeHandler& handlerOf(Part part);
  // The data-source part's handler, after the lower pane shows the source's columns again.
  PropertyChangeHandler& dataSourceHandler();

  PropertyChangeHandler& dataSource_;
  std::function<void()> showSourceColumns_;
  PropertyChangeHandler& baseline_;
  BaselineScheduling& scheduling_;
  PropertyChangeHandler& analysis_;
  bool sourceColumnsShown_ = true;
};

}  // namespace orvane
