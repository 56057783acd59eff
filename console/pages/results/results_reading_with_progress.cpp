#include "console/pages/results/results_reading_with_progress.h"

#include <exception>
#include <vector>

#include "analysis/base/notificator.h"
#include "console/pages/results/results_strings.h"
#include "platform/ui/qt_text.h"

namespace orvane {

namespace text = results_text;

namespace {

bool readInPlace(std::int32_t maximum) { return maximum > 0 && maximum <= kChartRowsReadInPlace; }

}  // namespace

ResultsViewReading readResultsViewWithProgress(QWidget* parent, ShownClusterResults& results, std::int32_t maximum,
                                               SteadyClock clock) {
  ResultsViewReading read;
  std::vector<ListedEventPoint> points;
  if (readInPlace(maximum)) {
    CEventPropsDlg_callback& feeder = results.chartFeeder();
    read.rows = chartedRows(feeder, maximum);
    feeder.listedPoints(read.rows, points, {});
    read.points = resultChartPoints(points);
    read.findings = results.findings();
    return read;
  }
  CNotificatorDlg dialog(parent, std::move(clock));
  dialog.setClosesAtEnd(true);
  std::exception_ptr failure;
  dialog.run([&](RunNotificator& notificator) {
    try {
      // The opening sorts every event by membership in one statement: a Stop meanwhile is heard
      // as the reading begins, so the list, which needs the sorted rows, never sorts them again
      // on the GUI thread.
      notificator.notify(text::kOpeningResults, LineKind::Phase);
      CEventPropsDlg_callback& feeder = results.chartFeeder();
      read.rows = chartedRows(feeder, maximum);
      // The reading's statement hears the Stop, however long it takes to give its first row.
      const StopRequestScope stoppable(&notificator);
      notificator.notify(fromQString(toQString(text::kReadingChartPoints).arg(read.rows)), LineKind::Phase);
      long listed = 0;  // the tenths listed so far
      if (!notificator.isAborted())
        feeder.listedPoints(read.rows, points, [&](long done) {
          const long tenths = done * 10 / read.rows;
          if (tenths > listed) {
            listed = tenths;
            notificator.notify(
                fromQString(toQString(text::kChartPointsRead).arg(done).arg(read.rows).arg(tenths * 10)),
                LineKind::Progress);
          }
          return !notificator.isAborted();
        });
    } catch (...) {
      failure = std::current_exception();
    }
    // Made here, off the GUI thread: the page hands them to its charts in one step each.
    if (!failure) read.points = resultChartPoints(points);
    if (!failure && static_cast<long>(points.size()) < read.rows) {
      // The charts show less than the list: the user learns it here before the window goes.
      notificator.notify(
          fromQString(toQString(text::kChartPointsStopped).arg(static_cast<long>(points.size())).arg(read.rows)),
          LineKind::Progress);
      dialog.callOnGuiThread([&dialog] { dialog.setClosesAtEnd(false); });
    }
    // The title's count reads every finding's events: not stopped with the charts, since the
    // title must count them truly whatever the charts show.
    if (!failure) {
      try {
        notificator.notify(text::kCountingFindings, LineKind::Phase);
        read.findings = results.findings();
      } catch (...) {
        failure = std::current_exception();
      }
    }
    notificator.finish();
  });
  if (failure) std::rethrow_exception(failure);
  return read;
}

}  // namespace orvane
