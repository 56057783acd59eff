// The rows a results view shows over a cluster's stored results (ClusterClassificationResults):
// the list protocol answered by the results' row operations (cells, severity images, sorting by
// a header click, tooltips), the charts fed by its results object, and the row's context menu
// that marks its event: "Mark as Bad" (membership 0.01), "Mark as Good" (0.95), both counted
// in the next retraining, or "Assign Severity Level..." (a membership and flag the user
// chooses). A marked event is written into the results and the model's precedents, and the
// list is redrawn. GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "analysis/runs/cluster_classification_results.h"
#include "console/pages/shown_cluster_results.h"

namespace orvane {

// A membership for marked events and whether they count in the next retraining.
struct ChosenSeverity {
  float membership;
  bool retrain;
};
// Asks the user, over owner, for the severity of marked events; nothing when cancelled.
using SeverityChooser =
    std::function<std::optional<ChosenSeverity>(const std::array<float, 3>& thresholds, QWidget* owner)>;

inline constexpr std::int32_t kMarkAsGoodCommand = 10001;
inline constexpr std::int32_t kMarkAsBadCommand = 10002;
inline constexpr std::int32_t kAssignSeverityCommand = 10003;

class ClusterResultsRows final : public ShownClusterResults {
 public:
  ClusterResultsRows(std::shared_ptr<ClusterClassificationResults> results, QWidget* owner,
                     SeverityChooser chooseSeverity);

  std::int32_t rowCount() override { return results_->rowCount(); }
  void fetchRow(std::int32_t row, Variant& data) override { data = results_->fetchRow(row); }
  void cacheHint(std::int32_t, std::int32_t) override {}
  std::int32_t getImageIndex(std::int32_t row) override { return results_->imageIndex(row); }
  std::int32_t onHeaderColumnClick(std::int32_t column) override { return results_->sortByColumn(column); }
  void onGetTipStrings(std::int32_t row, std::wstring& title, std::wstring& text) override {
    results_->tipStrings(row, title, text);
  }
  bool onRightClick(const ComPtr<Dispatch>& menu) override;
  void handleMenuCommand(std::int32_t command, std::int32_t row) override;

  void setColumns(const std::vector<std::wstring>& shown, bool includePrincipalVariables) override {
    results_->setColumns(shown, includePrincipalVariables);
  }
  void setThresholds(const std::array<float, 3>& thresholds) override { results_->setThresholds(thresholds); }
  void setMaxRows(std::int32_t rows) override { results_->setMaxRows(rows); }
  CEventPropsDlg_callback& chartFeeder() override;
  void releaseResults() override { results_->releaseResults(); }

  const std::shared_ptr<ClusterClassificationResults>& results() const noexcept { return results_; }

 private:
  std::shared_ptr<ClusterClassificationResults> results_;
  QWidget* owner_;
  SeverityChooser chooseSeverity_;
};

// The severity dialog, modal over owner.
std::optional<ChosenSeverity> chooseSeverityInDialog(const std::array<float, 3>& thresholds, QWidget* owner);

// The opener the console's results views use (with the severity dialog).
std::shared_ptr<ShownClusterResults> openClusterResultsRows(std::shared_ptr<ClusterClassificationResults> stored,
                                                            QWidget* owner);

}  // namespace orvane
