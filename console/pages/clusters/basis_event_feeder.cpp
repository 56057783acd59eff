/*
 * Serves one trained cluster's basis events to the event properties dialog, one row at a time.
 * row_ indexes both basisEvents_ and results_.memberships, so the current event and its membership
 * stay paired as the dialog steps through them. currentResult and resultEntries turn that
 * membership into a severity level by thresholds_. eventValues flattens the event's cells for
 * display. explainEvent hands back an empty explanation, so no comparison or impact is shown.
 * moveToEvent moves row_ and tells the owning list through moveSelection_, so the list's selection
 * follows the dialog.
 */
#include "console/pages/clusters/basis_event_feeder.h"

#include "analysis/runs/cluster_results_object.h"
#include "analysis/store/family_settings.h"
#include "console/pages/clusters/cluster_strings.h"

namespace orvane {

// thresholds_ starts from a default ClassificationSettings, and thresholds() lets the owner
// replace it before the dialog reads a result.
PropDlgCallback::PropDlgCallback(std::int32_t row, const ModelStatistics& statistics, const LearningResults& results,
                                 const CompiledEventList& basisEvents, RowSelection moveSelection)
    : row_(row),
      statistics_(statistics),
      results_(results),
      basisEvents_(basisEvents),
      moveSelection_(std::move(moveSelection)),
      thresholds_(ClassificationSettings{}.thresholds) {}

float PropDlgCallback::membership() const {
  const auto index = static_cast<std::size_t>(row_);
  // A row outside the list, including a negative one, yields -1, which membershipText shows as
  // "n/a".
  return row_ >= 0 && index < results_.memberships.size() ? results_.memberships[index] : -1.0f;
}

std::pair<float, int> PropDlgCallback::currentResult() {
  const float m = membership();
  return {m, severityLevel(m, thresholds_)};
}

void PropDlgCallback::eventValues(CompiledEvent& event, std::vector<Variant>& columnValues,
                                  std::vector<Variant>& rawValues) {
  // Precondition: row_ indexes basisEvents_.
  event = basisEvents_[static_cast<std::size_t>(row_)];
  const EventAccessor accessor(event, statistics_, nullptr);
  columnValues.clear();
  rawValues.clear();
  // Cells are stored row by row, so row r and column c sit at r * columnCount + c, the index
  // showValueList reads back; rawValues stays empty because rawColumns() is null.
  for (std::int32_t r = 0; r < accessor.rowCount(); ++r)
    for (std::int32_t c = 0; c < accessor.columnCount(); ++c) columnValues.push_back(accessor.value(r, c));
}

std::unique_ptr<EventAccessor> PropDlgCallback::explainEvent(const CompiledEvent& event, const std::vector<Variant>&,
                                                             TopmostResult& result, bool& typical) {
  // The explanation is cleared and no event is called typical, so the dialog has no shares to rank
  // or show.
  result = TopmostResult{};
  typical = false;
  return std::make_unique<EventAccessor>(event, statistics_, nullptr);
}

std::wstring PropDlgCallback::eventKindText(const TopmostResult&, int) { return cluster_text::kBasisEvent; }

std::pair<bool, bool> PropDlgCallback::moveToEvent(bool forward, bool stay) {
  const auto count = static_cast<std::int32_t>(basisEvents_.size());
  // With stay set, this only reports the position; the dialog's constructor calls it that way.
  if (!stay) {
    const std::int32_t next = row_ + (forward ? 1 : -1);
    // The row stops at the ends instead of wrapping: with 5 events and row_ 4, forward gives 5,
    // which is rejected, and row_ stays 4.
    if (next >= 0 && next < count) {
      const std::int32_t previous = row_;
      row_ = next;
      if (moveSelection_) moveSelection_(previous, row_);
    }
  }
  // The pair is (a previous event exists, a next event exists), which the dialog uses to enable
  // its arrows.
  return {row_ > 0, row_ < count - 1};
}

void PropDlgCallback::resultEntries(std::vector<ResultEntry>& entries) {
  const auto [m, level] = currentResult();
  // A single entry, so the dialog's result choice lists exactly one item, labelled as the analysis
  // without global sequence.
  entries.assign(1, ResultEntry{cluster_text::kWithoutGlobalSequence, m, level, cluster_text::kBasisEvent, true});
}

}  // namespace orvane
