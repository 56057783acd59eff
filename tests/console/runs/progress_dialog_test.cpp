// The progress window offscreen, with a real worker thread and a clock the test sets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include "console/runs/progress_dialog.h"
#include "platform/ui/scripted_dialogs.h"

namespace orvane {
namespace {

using std::chrono::seconds;

// A steady clock the test moves.
struct TestClock {
  std::atomic<long> now{0};
  SteadyClock clock() {
    return [this] { return SteadyTime{} + seconds(now.load()); };
  }
};

// Calls act on the GUI thread, every 5 ms, until it returns true.
void whenReady(QObject* context, std::function<bool()> act) {
  auto* timer = new QTimer(context);
  QObject::connect(timer, &QTimer::timeout, context, [timer, act] {
    if (act()) timer->deleteLater();
  });
  timer->start(5);
}

bool hasLine(const CNotificatorDlg& dialog, const std::wstring& line) {
  return std::find(dialog.lines().begin(), dialog.lines().end(), line) != dialog.lines().end();
}

// Saves a picture of the window under the build folder's "screenshots".
void saveProgressScreenshot(QWidget& dialog, const char* name) {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  QDir().mkpath(folder);
  EXPECT_TRUE(dialog.grab().save(folder + QLatin1Char('/') + QLatin1String(name)));
}

// Stop is heard at once, even by a run that checks for it only much later: the button says so
// and takes no further press, so a second press cannot land on "OK" and close the window before
// its end was seen.
TEST(CNotificatorDlg, StopIsAcknowledgedAtOnceAndTheEndIsShownWithOk) {
  TestClock time;
  QWidget owner;
  CNotificatorDlg dialog(&owner, time.clock());
  EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(dialog.parentWidget(), &owner);
  std::atomic<int> loops{0};
  std::atomic<bool> checkNow{false};
  bool sawStopHeard = false;
  bool secondPressIgnored = false;
  whenReady(&dialog, [&] {
    if (!hasLine(dialog, L"working")) return false;
    time.now = 65;
    dialog.button()->click();
    sawStopHeard = dialog.state() == ProgressLog::State::StopRequested && dialog.button()->text() == "Stopping..." &&
                   !dialog.button()->isEnabled();
    saveProgressScreenshot(dialog, "progress_dialog_stopping.png");
    dialog.button()->click();
    secondPressIgnored = dialog.isVisible() && dialog.state() == ProgressLog::State::StopRequested;
    checkNow = true;  // only now does the run look at the stop flag
    return true;
  });
  bool endShown = false;
  whenReady(&dialog, [&] {
    if (dialog.state() != ProgressLog::State::Finished) return false;
    endShown = dialog.isVisible() && dialog.button()->isEnabled() && dialog.button()->text() == "OK";
    saveProgressScreenshot(dialog, "progress_dialog_stopped.png");
    dialog.button()->click();
    return true;
  });
  dialog.run([&](RunNotificator& notificator) {
    notificator.notify(L"Start training", LineKind::Phase);
    notificator.notify(L"working", LineKind::Progress);
    while (!checkNow || !notificator.isAborted()) {
      ++loops;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_TRUE(sawStopHeard);
  EXPECT_TRUE(secondPressIgnored);
  EXPECT_TRUE(endShown);
  EXPECT_GT(loops.load(), 0);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.button()->text(), "OK");
  EXPECT_EQ(dialog.lines(), (std::vector<std::wstring>{L"Start training", L"working", L"Aborted by user",
                                                       L"Total time elapsed: 0:00:01:05"}));
}

// Closing the window while the run works asks whether to stop it: "No" lets the run go on,
// "Yes" stops it; either way the window stays until the end has been shown.
TEST(CNotificatorDlg, EscapeAndTheCloseBoxAskWhetherToStopWhileTheRunGoesOn) {
  ScriptedDialogs dialogs;
  ScopedUserDialogs scope(dialogs);
  dialogs.answers = {Answer::No, Answer::Yes};
  CNotificatorDlg dialog(nullptr);
  bool goesOnAfterNo = false;
  bool stillOpen = false;
  whenReady(&dialog, [&] {
    if (!hasLine(dialog, L"waiting")) return false;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &escape);
    goesOnAfterNo = dialog.state() == ProgressLog::State::Running && dialog.isVisible();
    QCloseEvent close;
    QApplication::sendEvent(&dialog, &close);
    stillOpen = dialog.isVisible() && !close.isAccepted() && !dialog.button()->isEnabled();
    QCloseEvent again;  // the stop was heard: nothing more to ask
    QApplication::sendEvent(&dialog, &again);
    return true;
  });
  bool endShown = false;
  whenReady(&dialog, [&] {
    if (dialog.state() != ProgressLog::State::Finished) return false;
    endShown = dialog.isVisible() && dialog.button()->text() == "OK";
    dialog.close();
    return true;
  });
  dialog.run([](RunNotificator& notificator) {
    notificator.notify(L"waiting", LineKind::Progress);
    while (!notificator.isAborted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  EXPECT_TRUE(goesOnAfterNo);
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(endShown);
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Shown::Kind::Question);
  EXPECT_EQ(dialogs.shown[0].text, L"The process is still running. Do you want to stop it?");
  EXPECT_TRUE(hasLine(dialog, L"Aborted by user"));
  EXPECT_FALSE(dialog.isVisible());
}

TEST(CNotificatorDlg, AQuestionIsAnsweredOnTheGuiThreadWhileTheWorkerWaits) {
  CNotificatorDlg dialog(nullptr);
  std::atomic<bool> askedOnGui{false};
  int answer = -1, none = -1;
  whenReady(&dialog, [&] {
    if (dialog.state() != ProgressLog::State::Finished) return false;
    dialog.button()->click();
    return true;
  });
  dialog.run([&](RunNotificator& notificator) {
    answer = notificator.runModal([&](QWidget* parent) {
      askedOnGui = QThread::currentThread() == qApp->thread() && parent == &dialog;
      QDialog question(parent);
      QTimer::singleShot(10, &question, [&question] { question.done(7); });
      return question.exec();
    });
    none = notificator.runModal({});
    notificator.notify(L"answered", LineKind::Progress);
  });
  EXPECT_TRUE(askedOnGui);
  EXPECT_EQ(answer, 7);
  EXPECT_EQ(none, 0);
  EXPECT_TRUE(hasLine(dialog, L"answered"));
  EXPECT_THROW(dialog.runModal([](QWidget*) { return 1; }), std::logic_error);
}

TEST(CNotificatorDlg, LinesAfterTheEndAreDroppedAndAnEscapedErrorIsListed) {
  CNotificatorDlg dialog(nullptr);
  whenReady(&dialog, [&] {
    if (dialog.state() != ProgressLog::State::Finished) return false;
    dialog.grab().save("/tmp/orvane-progress-failed.png");
    dialog.button()->click();
    return true;
  });
  dialog.run([](RunNotificator& notificator) {
    notificator.notify(L"Start training", LineKind::Phase);
    throw std::runtime_error("the source is gone");
  });
  ASSERT_GE(dialog.lines().size(), 3u);
  EXPECT_EQ(dialog.lines()[1], L"the source is gone");
  EXPECT_EQ(dialog.lines().back().rfind(L"Total time elapsed: ", 0), 0u);

  CNotificatorDlg second(nullptr);
  whenReady(&second, [&] {
    if (second.state() != ProgressLog::State::Finished) return false;
    second.button()->click();
    return true;
  });
  second.run([](RunNotificator& notificator) {
    notificator.notify(L"last", LineKind::Progress);
    notificator.finish();
    notificator.notify(L"late", LineKind::Progress);
    notificator.finish();
  });
  EXPECT_TRUE(hasLine(second, L"last"));
  EXPECT_FALSE(hasLine(second, L"late"));
}

// A long Analyze as its lines come: the classification's counts, then each schema's, a sorted
// pass counted while it sorts and again while its rows are read. Each line stays whole on a line
// of its own and the newest is in view.
TEST(CNotificatorDlg, ALongAnalyzeShowsEachStepsCountsWholeWithTheNewestInView) {
  TestClock time;
  CNotificatorDlg dialog(nullptr, time.clock());
  const std::vector<std::wstring> steps = {
      L"Start classification",
      L"Reading and classifying the events",
      L"12100000 events read and classified",
      L"24950000 events read and classified",
      L"Running analysis schema fw1-scan.wsc",
      L"fw1-scan.wsc: 25000000 of the 25000000 events read (pass 1)",
      L"Running analysis schema fw2-aggregate.wsc",
      L"fw2-aggregate.wsc: 14200000 of the 25000000 events read (pass 1)",
      L"fw2-aggregate.wsc: 25000000 of the 25000000 events read (pass 1)",
      L"fw2-aggregate.wsc: 9800000 of the 25000000 events read (pass 2)"};
  bool allShown = false;
  whenReady(&dialog, [&] {
    if (!hasLine(dialog, steps.back())) return false;
    time.now = 131;
    dialog.resize(dialog.size());
    QListWidget* list = dialog.findChild<QListWidget*>();
    allShown = list != nullptr && list->count() >= static_cast<int>(steps.size());
    for (int i = 0; allShown && i < static_cast<int>(steps.size()); ++i)
      allShown = list->item(i)->text() == QString::fromStdWString(steps[static_cast<std::size_t>(i)]);
    saveProgressScreenshot(dialog, "progress_dialog_long_analyze.png");
    dialog.button()->click();
    return true;
  });
  whenReady(&dialog, [&] {
    if (dialog.state() != ProgressLog::State::Finished) return false;
    dialog.button()->click();
    return true;
  });
  dialog.run([&](RunNotificator& notificator) {
    for (const std::wstring& line : steps) notificator.notify(line, LineKind::Progress);
    while (!notificator.isAborted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  EXPECT_TRUE(allShown);
}

}  // namespace
}  // namespace orvane
