// The points of a results view's charts, read behind the progress window when they are many: a
// report listed with "Maximum number of reported events" 0 charts every event, hundreds of
// thousands of them, and the page waits in the window's event loop, not on the GUI thread, sees
// how far the reading is, and "Stop" ends it within a second. A stopped reading keeps the points
// read before it (the list's first rows) and says so in the window, which then waits for OK.
//
// While the window is up the feeder is used by its worker alone: the caller keeps every other
// user of it (the list's rows) away until this returns. GUI thread only.
#pragma once

#include <vector>

#include "analysis/runs/event_properties_feeder.h"
#include "console/pages/results/results_charts.h"
#include "console/runs/progress_dialog.h"

class QWidget;

namespace orvane {

// Up to this many rows are read on the calling thread, without a window: a second's work at most.
inline constexpr long kChartRowsReadInPlace = 20000;

// The points of the first `rows` rows of results (fewer when the user stopped the reading), made
// into the charts' point lists behind the window too. What the reading throws, other than the
// interruption of a Stop, is thrown once the window has closed.
ResultChartPoints readChartPointsWithProgress(QWidget* parent, CEventPropsDlg_callback& results, long rows,
                                              SteadyClock clock = {});

}  // namespace orvane
