// The rows a results view shows over a cluster's stored results (ClusterClassificationResults):
// the list protocol answered by the results' row operations (cells, severity images, sorting by
// a header click, tooltips) and the charts fed by its results object. GUI thread only.
#pragma once

#include <memory>

#include "analysis/runs/cluster_classification_results.h"
#include "console/pages/shown_cluster_results.h"

namespace orvane {

class ClusterResultsRows final : public ShownClusterResults {
 public:
  explicit ClusterResultsRows(std::shared_ptr<ClusterClassificationResults> results) : results_(std::move(results)) {}

  std::int32_t rowCount() override { return results_->rowCount(); }
  void fetchRow(std::int32_t row, Variant& data) override { data = results_->fetchRow(row); }
  void cacheHint(std::int32_t, std::int32_t) override {}
  std::int32_t getImageIndex(std::int32_t row) override { return results_->imageIndex(row); }
  std::int32_t onHeaderColumnClick(std::int32_t column) override { return results_->sortByColumn(column); }
  void onGetTipStrings(std::int32_t row, std::wstring& title, std::wstring& text) override {
    results_->tipStrings(row, title, text);
  }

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
};

// The opener the console's results views use.
std::shared_ptr<ShownClusterResults> openClusterResultsRows(std::shared_ptr<ClusterClassificationResults> stored,
                                                            QWidget* owner);

}  // namespace orvane
