// The rows of a run's results table in a page's lower list: one per cluster (or analysis),
// its name, its status (run_outcomes.h: "Successful", "Failed" or "Stopped"; "Not mailed" or
// "Mailing Unconfirmed" for a successful analysis whose report mail failed or was never
// answered), and the details followed by what became of the mail.
#pragma once

#include <vector>

#include "console/runs/baseline_training.h"
#include "console/shell/observer_objects.h"

namespace orvane {

class TrainResultRows final : public TabularRowSource {
 public:
  explicit TrainResultRows(std::vector<TrainResult> rows) : rows_(std::move(rows)) {}
  std::int32_t rowCount() override { return static_cast<std::int32_t>(rows_.size()); }
  void fetchRow(std::int32_t row, Variant& data) override;
  void cacheHint(std::int32_t, std::int32_t) override {}

 private:
  std::vector<TrainResult> rows_;
};

}  // namespace orvane
