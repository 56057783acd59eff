// The rows of a report cluster's classified events as its results list sees them: cells, images,
// sorting and tips come from the cluster's results (analysis/runs); the list's pop-up menu marks
// events ("Mark as Bad", "Mark as Good", "Assign Severity Level...") and opens "Properties".
//
// Marking takes the rows selected in the list, or the clicked row when the list tells of no
// selection. A cancelled severity question changes nothing. Failures propagate to the list's
// automation boundary, which shows them; a failed marking has saved nothing (see
// cluster_results_object.h). GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/runs/cluster_classification_results.h"
#include "console/shell/observer_objects.h"

class QWidget;

namespace orvane {

// A membership chosen for marked events and whether they count in the next retraining.
struct SeverityChoice {
  float membership = 0.0f;
  bool accountForRetraining = true;
};

// How the list reaches what lies outside the rows.
struct ClusterResultsListHooks {
  // The selected list rows in list order; empty when nothing is selected or no list is known.
  std::function<std::vector<std::int32_t>()> selectedRows;
  // Asks for a severity with the report's thresholds; empty on Cancel.
  std::function<std::optional<SeverityChoice>(const std::array<float, 3>&)> askSeverity;
  // Shows the "Event Properties" dialog on the results object, its dialog row set.
  std::function<void(ClusterClassificationResults::impl&)> showProperties;
  // Keeps the list's selection in step with the dialog's row: the row and whether to select it.
  std::function<void(std::int32_t row, bool select)> followRow;
  // Redraws the list's rows after they changed.
  std::function<void()> redraw;
};

// Asks with the "Custom Event Classification" dialog over owner.
std::optional<SeverityChoice> askSeverityWithDialog(QWidget* owner, const std::array<float, 3>& thresholds);

class ClusterResultsList final : public TabularRowSource {
 public:
  static constexpr std::int32_t kMarkAsGood = 10001;
  static constexpr std::int32_t kMarkAsBad = 10002;
  static constexpr std::int32_t kAssignSeverity = 10003;
  static constexpr std::int32_t kProperties = 10004;
  static constexpr float kGoodMembership = 0.95f;
  static constexpr float kBadMembership = 0.01f;

  // Also makes the results' properties requests (from the charts) open the dialog here.
  ClusterResultsList(std::shared_ptr<ClusterClassificationResults> results, ClusterResultsListHooks hooks);
  ~ClusterResultsList() override;
  ClusterResultsList(const ClusterResultsList&) = delete;
  ClusterResultsList& operator=(const ClusterResultsList&) = delete;

  std::int32_t rowCount() override { return results_->rowCount(); }
  void fetchRow(std::int32_t row, Variant& data) override { data = results_->fetchRow(row); }
  void cacheHint(std::int32_t, std::int32_t) override {}
  std::int32_t getImageIndex(std::int32_t row) override { return results_->imageIndex(row); }
  bool onRightClick(const ComPtr<Dispatch>& menu) override;
  void handleMenuCommand(std::int32_t command, std::int32_t row) override;
  void onDblClick(std::int32_t row) override;
  std::int32_t onHeaderColumnClick(std::int32_t column) override { return results_->sortByColumn(column); }
  void onGetTipStrings(std::int32_t row, std::wstring& title, std::wstring& text) override {
    results_->tipStrings(row, title, text);
  }

  ClusterClassificationResults& results() const noexcept { return *results_; }

 private:
  void mark(std::int32_t row, float membership, bool retrain);

  std::shared_ptr<ClusterClassificationResults> results_;
  ClusterResultsListHooks hooks_;
};

}  // namespace orvane
