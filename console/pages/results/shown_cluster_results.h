// What a cluster's results view needs of the cluster's stored results: the rows of its table
// (the list protocol, with severity images and sortable headers) and the points of its charts
// (the Event Properties feeder), the table's columns, the thresholds that give each row its
// severity level, and a cap on the rows shown. The view opens one over the stored results when
// it shows them and lets it go (releaseResults) when it is hidden.
//
// Thread rule: the GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/runs/cluster_classification_results.h"
#include "console/shell/observer_objects.h"

class QWidget;

namespace orvane {

class CEventPropsDlg_callback;

class ShownClusterResults : public TabularRowSource {
 public:
  // The shown source columns by name, in order; includePrincipalVariables adds the verdict
  // column after the membership.
  virtual void setColumns(const std::vector<std::wstring>& shown, bool includePrincipalVariables) = 0;
  // Ascending membership thresholds of the levels Critical, High and Medium.
  virtual void setThresholds(const std::array<float, 3>& thresholds) = 0;
  // At most this many rows, 0 or less for all.
  virtual void setMaxRows(std::int32_t rows) = 0;
  // The rows' chart points and the basis events, in row order.
  virtual CEventPropsDlg_callback& chartFeeder() = 0;
  // Closes the results database; the object shows nothing afterwards.
  virtual void releaseResults() = 0;
  // The events the analyses found and how many of them lie beyond the rows shown; none for rows
  // that know of no analyses.
  virtual ClusterClassificationResults::Findings findings() { return {}; }
  // What the run that left the results told of them (a stop, the lines it left out); none for
  // rows that keep no such notes.
  virtual ResultsRunNotes runNotes() { return {}; }

  // What reads and moves the list's selection: the selected rows in list order, and the row
  // the "Event Properties" dialog shows with whether to select it. Rows that act on the
  // clicked row alone ignore them.
  virtual void setListSelection(std::function<std::vector<std::int32_t>()>,
                                std::function<void(std::int32_t row, bool select)>) {}
  // What redraws the list after the rows changed under it (an event marked).
  void setListRefresher(std::function<void()> refresh) { refreshList_ = std::move(refresh); }

 protected:
  void refreshList() const {
    if (refreshList_) refreshList_();
  }

 private:
  std::function<void()> refreshList_;
};

// The rows of the stored results for a view whose list is shown in owner (the parent of the
// dialogs the rows open). Failures to read the database propagate.
using ShownResultsOpener = std::function<std::shared_ptr<ShownClusterResults>(
    std::shared_ptr<ClusterClassificationResults> stored, QWidget* owner)>;

}  // namespace orvane
