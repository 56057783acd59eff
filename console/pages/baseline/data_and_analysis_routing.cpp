/*
 * Sends each change of the shared property list to the data-source, baseline or analysis handler,
 * chosen by the item's unique id. Reaching the data-source handler first calls showSourceColumns_,
 * once after resultsShown cleared the flag, so the lower pane shows the source's columns before
 * the change lands. A data-source choice or flag among the listed ids, or a path change outside
 * the analysis part, then refreshes the training period through the scheduling side. A path change
 * of that kind also saves the baseline settings.
 */
#include "console/pages/baseline/data_and_analysis_routing.h"

#include <algorithm>
#include <array>

#include "console/pages/common/page_items.h"

namespace orvane {

namespace {

// The data-source choices and flag whose change may save another source.
constexpr std::array<std::int32_t, 6> kSourceChoiceIds{2, 7, 8, 12, 16, 21};
constexpr std::int32_t kCsvHeaderFlagId = 23;

// A linear search is enough, since the id sets hold only a handful of entries.
bool oneOf(std::int32_t id, const auto& ids) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

bool choiceMaySaveSource(std::int32_t id) noexcept { return oneOf(id, kSourceChoiceIds); }
bool flagMaySaveSource(std::int32_t id) noexcept { return id == kCsvHeaderFlagId; }

DataAndAnalysisRouter::DataAndAnalysisRouter(PropertyChangeHandler& dataSource, std::function<void()> showSourceColumns,
                                             PropertyChangeHandler& baseline, BaselineScheduling& scheduling,
                                             PropertyChangeHandler& analysis)
    : dataSource_(dataSource),
      showSourceColumns_(std::move(showSourceColumns)),
      baseline_(baseline),
      scheduling_(scheduling),
      analysis_(analysis) {}

DataAndAnalysisRouter::Part DataAndAnalysisRouter::partOf(Dispatch& item) {
  const std::int32_t id = uniqueIdOf(item);
  // Example: id 63 is DataSource, 64 and 2000 are Baseline, and 2001 is Analysis.
  if (id < kFirstBaselineId) return Part::DataSource;
  return id <= kLastBaselineId ? Part::Baseline : Part::Analysis;
}

PropertyChangeHandler& DataAndAnalysisRouter::dataSourceHandler() {
  // The flag is set even when no callback was given, so an empty callback is not tested again on
  // every change.
  if (!sourceColumnsShown_) {
    if (showSourceColumns_) showSourceColumns_();
    sourceColumnsShown_ = true;
  }
  return dataSource_;
}

PropertyChangeHandler& DataAndAnalysisRouter::handlerOf(Part part) {
  switch (part) {
    case Part::DataSource:
      return dataSourceHandler();
    case Part::Baseline:
      return baseline_;
    default:
      return analysis_;
  }
}

bool DataAndAnalysisRouter::OnCategoryChanged(const ComPtr<Dispatch>& category) {
  // Only analysis categories are passed on. Categories of the other parts report unhandled, with
  // no handler call and no pane switch.
  return partOf(*category) == Part::Analysis && analysis_.OnCategoryChanged(category);
}

bool DataAndAnalysisRouter::OnChoiceChanged(const ComPtr<Dispatch>& item) {
  const Part part = partOf(*item);
  const bool handled = handlerOf(part).OnChoiceChanged(item);
  // The refresh runs after the handler, whatever it returned, because the handler may have saved
  // another source.
  if (part == Part::DataSource && choiceMaySaveSource(uniqueIdOf(*item))) scheduling_.RefreshTrainSchedule();
  return handled;
}

bool DataAndAnalysisRouter::OnBoolChanged(const ComPtr<Dispatch>& item) {
  const Part part = partOf(*item);
  const bool handled = handlerOf(part).OnBoolChanged(item);
  if (part == Part::DataSource && flagMaySaveSource(uniqueIdOf(*item))) scheduling_.RefreshTrainSchedule();
  return handled;
}

bool DataAndAnalysisRouter::OnPathChanged(const ComPtr<Dispatch>& item) {
  const Part part = partOf(*item);
  // Analysis paths return here and skip both the refresh and the baseline save below.
  if (part == Part::Analysis) return analysis_.OnPathChanged(item);
  const bool handled = handlerOf(part).OnPathChanged(item);
  scheduling_.RefreshTrainSchedule();
  scheduling_.SaveBaselineSettings();
  return handled;
}

bool DataAndAnalysisRouter::OnStringChanged(const ComPtr<Dispatch>& item) {
  return handlerOf(partOf(*item)).OnStringChanged(item);
}

Variant DataAndAnalysisRouter::OnDropdownRequest(const ComPtr<Dispatch>& item) {
  return dataSourceHandler().OnDropdownRequest(item);
}

}  // namespace orvane
