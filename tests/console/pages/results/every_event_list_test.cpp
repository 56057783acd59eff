// A results view of a large report (285 564 events, as large as the reports analysts list whole)
// with "Maximum number of reported events" 0: the table lists every event at once (it is
// virtual), and the charts' points of every event are read behind the progress window, whose
// Stop ends the reading at once and leaves the charts with the first rows read.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>

#include "console/pages/results/results_reading_with_progress.h"
#include "console/pages/results/classif_results_controller.h"
#include "console/runs/progress_dialog.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "tests/console/pages/results/results_view_fixture.h"

namespace orvane {
namespace {

constexpr std::int64_t kEvents = 285564;

QString screenshotPath(const char* name) {
  QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
  return QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/") + QString::fromLatin1(name);
}

class EveryEventList : public testing::ResultsViewTest {
 protected:
  void TearDown() override {
    controller.reset();
    ResultsViewTest::TearDown();
  }

  // The view of a trained cluster whose report was analyzed, its results then grown to kEvents
  // events (copies of the classified ones, of random memberships) behind the view's back.
  void showLargeReport() {
    model = trainedCluster();
    controller = std::make_shared<ClassifResultsController>(report, model, realServices());
    splitter = createControl(L"OrvaneGUI.RichSplitterCtrl.1", &host);
    ASSERT_TRUE(splitter);
    controller->Populate(splitter);
    controller->onButtonClicked(1002, true);
    ASSERT_TRUE(controller->results());

    auto connection = makeCom<ado::Connection>();
    connection->open(ado::makeJetConnectionString(clusterDatabasePath(report->folderPath(), *model)));
    const ComPtr<ado::Recordset> name = connection->execute(
        L"select name from sqlite_master where type = 'table' and name like 'M#_%' escape '#' and name not like "
        L"'%#_Seq' escape '#' and name not like '%#_Aspects' escape '#'");
    ASSERT_TRUE(name && !name->eof());
    const std::wstring table = L"[" + toText(name->value(0)) + L"]";
    connection->execute(L"begin");
    for (std::int64_t now = 0; (now = toInt64(connection->execute(L"select count(*) from " + table)->value(0))) < kEvents;)
      connection->execute(L"insert into " + table +
                          L" (membership, host, proto, port, bytes, orvane_chartX, orvane_chartY, orvane_chartZ, "
                          L"orvane_polarX, orvane_polarY, orvane_polarZ) select abs(random() % 1000) / 1000.0, host, "
                          L"proto, port, bytes, orvane_chartX, orvane_chartY, orvane_chartZ, orvane_polarX, "
                          L"orvane_polarY, orvane_polarZ from " +
                          table + L" limit " + std::to_wstring(kEvents - now));
    connection->execute(L"commit");
    connection->close();
  }

  // Types the limit into its cell as the user does.
  void typeLimit(const wchar_t* value) {
    const ComPtr<Dispatch> limit =
        item(ClassifResultsController::kOtherCategory, L"findStringProperty", ClassifResultsController::kMaxShownItem);
    putProperty(*limit, L"value", Variant(value));
    EXPECT_TRUE(controller->OnStringChanged(limit));
  }

  // The points a chart draws (projected when it is painted), the table shown again afterwards.
  std::int32_t chartPoints(std::int32_t chart) {
    splitterWidget()->resize(820, 760);
    listWidget()->findChild<QTabBar*>()->setCurrentIndex(chart + 1);
    splitterWidget()->grab();
    callMethod(*controller->list(), L"SetCurrentGraph", {Variant(chart)});
    const std::int32_t points = toInt32(callMethod(*controller->list(), L"GetPointsCount"));
    listWidget()->findChild<QTabBar*>()->setCurrentIndex(0);
    return points;
  }

  std::shared_ptr<ClassifResultsController> controller;
};

// What the window did while the limit was typed: seen up, its lines at the end, how long Stop
// took to end the reading, and whether the GUI thread went on turning its event loop meanwhile.
struct WindowWatch {
  bool seen = false;
  bool stopped = false;
  std::vector<std::wstring> lines;
  std::chrono::steady_clock::duration stopTook{};
  std::chrono::steady_clock::duration longestTurn{};
  std::unique_ptr<QTimer> timer;  // the watching goes with the watch
};

// Watches the progress window on the GUI thread's event loop; with stop, presses Stop as soon as
// the window has said the reading began, and OK once the stopped reading has ended, taking
// screenshots of both.
void watchWindow(WindowWatch& watch, bool stop) {
  watch.timer = std::make_unique<QTimer>();
  QTimer* timer = watch.timer.get();
  auto last = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
  auto stoppedAt = std::make_shared<std::chrono::steady_clock::time_point>();
  QObject::connect(timer, &QTimer::timeout, [&watch, timer, stop, last, stoppedAt] {
    const auto now = std::chrono::steady_clock::now();
    auto* window = dynamic_cast<CNotificatorDlg*>(QApplication::activeModalWidget());
    if (window) watch.longestTurn = std::max(watch.longestTurn, now - *last);
    *last = now;
    if (!window) return;
    if (!watch.seen) {
      watch.seen = true;
      if (!stop) return;
    }
    if (stop && !watch.stopped) {
      if (window->lines().empty()) return;  // the reading has not said it began
      window->grab().save(screenshotPath("every_event_charts_reading.png"));
      *stoppedAt = std::chrono::steady_clock::now();
      window->button()->click();
      watch.stopped = true;
      return;
    }
    if (watch.stopped && window->state() == ProgressLog::State::Finished && watch.lines.empty()) {
      watch.stopTook = now - *stoppedAt;
      watch.lines = window->lines();
      window->grab().save(screenshotPath("every_event_charts_stopped.png"));
      window->button()->click();
      timer->stop();
    }
  });
  timer->start(5);
}

TEST_F(EveryEventList, EveryEventIsListedAndChartedBehindTheProgressWindowAndStopEndsTheReadingAtOnce) {
  showLargeReport();

  // Every event: the window reads the charts' points and closes by itself.
  WindowWatch whole;
  watchWindow(whole, false);
  typeLimit(L"0");
  EXPECT_TRUE(whole.seen) << "read behind the progress window";
  ASSERT_TRUE(controller->results());
  EXPECT_EQ(controller->results()->rowCount(), kEvents);
  const std::int32_t everyEvent[2] = {chartPoints(0), chartPoints(1)};
  splitterWidget()->resize(820, 760);
  splitterWidget()->grab().save(screenshotPath("every_event_table.png"));
  listWidget()->findChild<QTabBar*>()->setCurrentIndex(1);
  splitterWidget()->grab().save(screenshotPath("every_event_chart.png"));
  listWidget()->findChild<QTabBar*>()->setCurrentIndex(0);

  // A limit the page reads at once shows no window.
  WindowWatch small;
  watchWindow(small, false);
  typeLimit(L"500");
  EXPECT_FALSE(small.seen);
  EXPECT_EQ(controller->results()->rowCount(), 500);
  // The charts draw the cluster's basis events after the rows.
  const std::int32_t basis = chartPoints(0) - 500;
  EXPECT_GE(basis, 0);
  EXPECT_EQ(everyEvent[0] - basis, kEvents);
  EXPECT_EQ(everyEvent[1] - basis, kEvents);

  // Stopped: the reading ends at once, the window says what the charts show and waits for OK;
  // the table still lists every event.
  WindowWatch stopped;
  watchWindow(stopped, true);
  typeLimit(L"0");
  ASSERT_TRUE(stopped.seen);
  ASSERT_FALSE(stopped.lines.empty()) << "the window waited for OK";
  // Bounds far above what the reading takes to hear its Stop (milliseconds) and to turn the event
  // loop, and far below a reading of every point on the GUI thread (minutes): a busy machine
  // passes, a GUI thread held by the reading does not.
  EXPECT_LT(stopped.stopTook, std::chrono::seconds(5));
  EXPECT_LT(stopped.longestTurn, std::chrono::seconds(5)) << "the GUI thread was held";
  const std::int32_t charted = chartPoints(0) - basis;
  EXPECT_LT(charted, kEvents);
  EXPECT_EQ(chartPoints(1) - basis, charted);
  const std::wstring said = L"Stopped: the charts show the first " + std::to_wstring(charted) + L" of the " +
                           std::to_wstring(kEvents) + L" events; the table lists every event.";
  EXPECT_NE(std::find(stopped.lines.begin(), stopped.lines.end(), said), stopped.lines.end())
      << toUtf8(said) << "\n" << ::testing::PrintToString(stopped.lines);
  EXPECT_EQ(controller->results()->rowCount(), kEvents);
  // The page goes on saying it once the window is gone, and no longer once the charts hold every
  // listed event again.
  const std::wstring cut = L"The charts show the first " + std::to_wstring(charted) + L" of the " +
                           std::to_wstring(kEvents) + L" listed events: their reading was stopped";
  EXPECT_NE(decorator(L"lowerDecorator", L"titleText").find(cut), std::wstring::npos)
      << toUtf8(decorator(L"lowerDecorator", L"titleText"));
  splitterWidget()->resize(820, 760);
  splitterWidget()->grab().save(screenshotPath("every_event_charts_cut_title.png"));
  WindowWatch again;
  watchWindow(again, false);
  typeLimit(L"0");
  EXPECT_EQ(decorator(L"lowerDecorator", L"titleText").find(L"The charts show"), std::wstring::npos);
}

}  // namespace
}  // namespace orvane
