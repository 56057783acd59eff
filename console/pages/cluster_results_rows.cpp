#include "console/pages/cluster_results_rows.h"

#include "analysis/runs/cluster_results_object.h"

namespace orvane {

CEventPropsDlg_callback& ClusterResultsRows::chartFeeder() { return results_->openResults(); }

std::shared_ptr<ShownClusterResults> openClusterResultsRows(std::shared_ptr<ClusterClassificationResults> stored,
                                                            QWidget*) {
  return std::make_shared<ClusterResultsRows>(std::move(stored));
}

}  // namespace orvane
