// The rows a results view shows over a cluster's stored results (ClusterClassificationResults):
// the list protocol answered by the results' row operations (cells, severity images, sorting by
// a header click, tooltips), the charts fed by its results object, and the row's context menu:
// "Mark as Bad" (membership 0.01, which never makes an event look less severe: one the results
// rate below it, such as an analysis finding, keeps its own), "Mark as Good" (0.95), both
// counted in the next retraining,
// "Assign Severity Level..." (a membership and flag the user chooses) and "Properties", the
// default, which a double click also gives. Marking takes the rows selected in the list, or the
// clicked row when the list tells of no selection; a cancelled severity question changes
// nothing. A marked event is written into the results and the model's precedents, and the list
// is redrawn. "Properties" opens "Event Properties" on the results object at the row; the
// charts' requests for it (through the results object) come here too.
//
// Failures propagate to the list's automation boundary, which shows them; a failed marking has
// saved nothing (see cluster_results_object.h). GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/runs/analyst_marks.h"
#include "analysis/runs/cluster_classification_results.h"
#include "console/pages/results/shown_cluster_results.h"

namespace orvane {

// A membership for marked events and whether they count in the next retraining.
struct ChosenSeverity {
  float membership;
  bool retrain;
};

// How the rows reach what lies outside them; every hook may be empty.
struct ClusterResultsRowsHooks {
  // The selected list rows in list order; empty when nothing is selected.
  std::function<std::vector<std::int32_t>()> selectedRows;
  // Asks the user, over owner, for the severity of marked events; nothing when cancelled.
  std::function<std::optional<ChosenSeverity>(const std::array<float, 3>& thresholds, QWidget* owner)>
      chooseSeverity;
  // Shows "Event Properties" over owner on the results object, its dialog row set.
  std::function<void(ClusterClassificationResults::impl& results, QWidget* owner)> showProperties;
  // Keeps the list's selection in step with the dialog's row: the row and whether to select it.
  std::function<void(std::int32_t row, bool select)> followRow;
};

inline constexpr std::int32_t kMarkAsGoodCommand = 10001;
inline constexpr std::int32_t kMarkAsBadCommand = 10002;
inline constexpr std::int32_t kAssignSeverityCommand = 10003;
inline constexpr std::int32_t kPropertiesCommand = 10004;

class ClusterResultsRows final : public ShownClusterResults {
 public:
  static constexpr float kGoodMembership = kGoodMarkMembership;
  static constexpr float kBadMembership = kBadMarkMembership;

  // Also makes the results' properties requests (from the charts) open the dialog here.
  ClusterResultsRows(std::shared_ptr<ClusterClassificationResults> results, QWidget* owner,
                     ClusterResultsRowsHooks hooks);
  ~ClusterResultsRows() override;
  ClusterResultsRows(const ClusterResultsRows&) = delete;
  ClusterResultsRows& operator=(const ClusterResultsRows&) = delete;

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
  void onDblClick(std::int32_t row) override;

  void setColumns(const std::vector<std::wstring>& shown, bool includePrincipalVariables) override {
    results_->setColumns(shown, includePrincipalVariables);
  }
  void setThresholds(const std::array<float, 3>& thresholds) override { results_->setThresholds(thresholds); }
  void setMaxRows(std::int32_t rows) override { results_->setMaxRows(rows); }
  CEventPropsDlg_callback& chartFeeder() override;
  void releaseResults() override { results_->releaseResults(); }
  ClusterClassificationResults::Findings findings() override { return results_->findings(); }
  ResultsRunNotes runNotes() override { return results_->runNotes(); }
  void setListSelection(std::function<std::vector<std::int32_t>()> selectedRows,
                        std::function<void(std::int32_t row, bool select)> followRow) override {
    hooks_.selectedRows = std::move(selectedRows);
    hooks_.followRow = std::move(followRow);
  }

  const std::shared_ptr<ClusterClassificationResults>& results() const noexcept { return results_; }

 private:
  void mark(std::int32_t row, const ChosenSeverity& chosen, bool neverLessSevere = false);
  void showProperties(std::int32_t row);

  std::shared_ptr<ClusterClassificationResults> results_;
  QWidget* owner_;
  ClusterResultsRowsHooks hooks_;
};

// The severity dialog, modal over owner.
std::optional<ChosenSeverity> chooseSeverityInDialog(const std::array<float, 3>& thresholds, QWidget* owner);

// The opener the console's results views use: the severity dialog, and "Event Properties" in
// the analyzed-event layout, both modal over the view's list. The view gives the list's
// selection (setListSelection).
std::shared_ptr<ShownClusterResults> openClusterResultsRows(std::shared_ptr<ClusterClassificationResults> stored,
                                                            QWidget* owner);

}  // namespace orvane
