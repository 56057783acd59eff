// PropDlgCallback: feeds the "Event Properties" dialog with the basis events of a trained
// cluster, one at a time, starting at the row the user opened. Each event is shown with its own
// membership (its severity level by the thresholds of the family's first report, or the
// defaults) and compared with nothing: a basis event explains itself. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "analysis/engine/compiled_event.h"
#include "analysis/engine/learning_results.h"
#include "analysis/engine/model_statistics.h"
#include "analysis/engine/sequence_settings.h"
#include "analysis/runs/event_properties_feeder.h"

namespace orvane {

// Moves the list's selection from one row to another (the first may be -1: nothing selected).
using RowSelection = std::function<void(std::int32_t previous, std::int32_t current)>;

class PropDlgCallback final : public CEventPropsDlg_callback {
 public:
  // statistics, results and basisEvents are the cluster's and must outlive the feeder.
  PropDlgCallback(std::int32_t row, const ModelStatistics& statistics, const LearningResults& results,
                  const CompiledEventList& basisEvents, RowSelection moveSelection = {});

  std::array<float, 3>& thresholds() noexcept { return thresholds_; }
  SequenceSettings& sequence() noexcept { return sequence_; }
  std::int32_t row() const noexcept { return row_; }

  std::pair<float, int> currentResult() override;
  void eventValues(CompiledEvent& event, std::vector<Variant>& columnValues, std::vector<Variant>& rawValues) override;
  std::unique_ptr<EventAccessor> explainEvent(const CompiledEvent& event, const std::vector<Variant>& columnValues,
                                              TopmostResult& result, bool& typical) override;
  std::wstring eventKindText(const TopmostResult& result, int entries) override;
  const ModelStatistics& modelStatistics() override { return statistics_; }
  const SequenceSettings& sequenceSettings() override { return sequence_; }
  const RawColumnSet* rawColumns() override { return nullptr; }
  std::pair<bool, bool> moveToEvent(bool forward, bool stay) override;
  void resultEntries(std::vector<ResultEntry>& entries) override;

 private:
  float membership() const;

  std::int32_t row_;
  const ModelStatistics& statistics_;
  const LearningResults& results_;
  const CompiledEventList& basisEvents_;
  RowSelection moveSelection_;
  SequenceSettings sequence_;
  std::array<float, 3> thresholds_;
};

}  // namespace orvane
