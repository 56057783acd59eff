#include "console/pages/results/chart_points_with_progress.h"

#include <exception>

#include "analysis/base/notificator.h"
#include "console/pages/results/results_strings.h"
#include "platform/ui/qt_text.h"

namespace orvane {

namespace text = results_text;

ResultChartPoints readChartPointsWithProgress(QWidget* parent, CEventPropsDlg_callback& results, long rows,
                                              SteadyClock clock) {
  std::vector<ListedEventPoint> points;
  if (rows <= kChartRowsReadInPlace) {
    results.listedPoints(rows, points, {});
    return resultChartPoints(points);
  }
  ResultChartPoints charted;
  CNotificatorDlg dialog(parent, std::move(clock));
  dialog.setClosesAtEnd(true);
  std::exception_ptr failure;
  dialog.run([&](RunNotificator& notificator) {
    try {
      // The reading's statement hears the Stop too, however long it takes to give its first row.
      const StopRequestScope stoppable(&notificator);
      notificator.notify(fromQString(toQString(text::kReadingChartPoints).arg(rows)), LineKind::Phase);
      long listed = 0;  // the tenths listed so far
      results.listedPoints(rows, points, [&](long read) {
        const long tenths = read * 10 / rows;
        if (tenths > listed) {
          listed = tenths;
          notificator.notify(fromQString(toQString(text::kChartPointsRead).arg(read).arg(rows).arg(tenths * 10)),
                             LineKind::Progress);
        }
        return !notificator.isAborted();
      });
    } catch (...) {
      failure = std::current_exception();
    }
    // Made here, off the GUI thread: the page hands them to its charts in one step each.
    if (!failure) charted = resultChartPoints(points);
    if (!failure && static_cast<long>(points.size()) < rows) {
      // The charts show less than the list: the user learns it here before the window goes.
      notificator.notify(
          fromQString(toQString(text::kChartPointsStopped).arg(static_cast<long>(points.size())).arg(rows)),
          LineKind::Progress);
      dialog.callOnGuiThread([&dialog] { dialog.setClosesAtEnd(false); });
    }
    notificator.finish();
  });
  if (failure) std::rethrow_exception(failure);
  return charted;
}

}  // namespace orvane
