// What a results view reads before it shows a report's results, read behind the progress
// window when they are many: a report listed with "Maximum number of reported events" 0 lists
// and charts every event, hundreds of thousands of them. The opening of the results (the sort of
// every event by membership), the reading of the charts' points and the count of the analyses'
// findings the view's title gives each take a second or more at a million events, so the page
// waits in the window's event loop, not on the GUI thread, sees how far the reading is, and
// "Stop" ends the reading within a second. A stopped reading keeps the points read before it (the
// list's first rows) and says so in the window, which then waits for OK.
//
// While the window is up the results are used by its worker alone: the caller keeps every other
// user of them (the list's rows) away until this returns. GUI thread only.
#pragma once

#include <cstdint>

#include "analysis/runs/cluster_classification_results.h"
#include "console/pages/results/results_charts.h"
#include "console/pages/results/shown_cluster_results.h"
#include "console/runs/progress_dialog.h"

class QWidget;

namespace orvane {

// A limit up to this many rows is read on the calling thread, without a window: a second's work
// at most. Every event, or a limit above it, is read behind the window.
inline constexpr long kChartRowsReadInPlace = 20000;

struct ResultsViewReading {
  // The charts' points of the first listed rows (fewer than `rows` when the user stopped the
  // reading), made into the charts' point lists.
  ResultChartPoints points;
  // The rows the list shows.
  long rows = 0;
  // What the view's title counts of the analyses' findings.
  ClusterClassificationResults::Findings findings;
};

// Opens the results, reads the points of the rows the list shows (maximum: the limit, 0 or less
// for every event) and counts the findings. What the work throws, other than the interruption
// of a Stop, is thrown once the window has closed.
ResultsViewReading readResultsViewWithProgress(QWidget* parent, ShownClusterResults& results, std::int32_t maximum,
                                               SteadyClock clock = {});

}  // namespace orvane
