// The progress window offscreen, with a real worker thread and a clock the test sets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include "console/runs/progress_dialog.h"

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

bool hasLine(const ProgressDialog& dialog, const std::wstring& line) {
  return std::find(dialog.lines().begin(), dialog.lines().end(), line) != dialog.lines().end();
}

TEST(ProgressDialog, StopEndsTheWorkersLoopAndOkClosesTheWindow) {
  TestClock time;
  QWidget owner;
  ProgressDialog dialog(&owner, time.clock());
  EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(dialog.parentWidget(), &owner);
  std::atomic<int> loops{0};
  bool sawStopRequested = false;
  whenReady(&dialog, [&] {
    if (!hasLine(dialog, L"working")) return false;
    time.now = 65;
    dialog.button()->click();
    dialog.button()->click();
    sawStopRequested = dialog.state() == ProgressLog::State::stopRequested && dialog.button()->text() == "Stop";
    return true;
  });
  whenReady(&dialog, [&] {
    if (dialog.state() != ProgressLog::State::finished) return false;
    dialog.grab().save("/tmp/orvane-progress-stopped.png");
    dialog.button()->click();
    return true;
  });
  dialog.run([&](RunNotificator& notificator) {
    notificator.notify(L"Start training", kPhaseLine);
    notificator.notify(L"working", kProgressLine);
    while (!notificator.isAborted()) {
      ++loops;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_TRUE(sawStopRequested);
  EXPECT_GT(loops.load(), 0);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.button()->text(), "OK");
  EXPECT_EQ(dialog.lines(), (std::vector<std::wstring>{L"Start training", L"working", L"Aborted by user",
                                                       L"Total time elapsed: 0:00:01:05"}));
}

TEST(ProgressDialog, EscapeAndTheCloseBoxOnlyAskForAStopWhileTheRunGoesOn) {
  ProgressDialog dialog(nullptr);
  bool stillOpen = false;
  whenReady(&dialog, [&] {
    if (!hasLine(dialog, L"waiting")) return false;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &escape);
    QCloseEvent close;
    QApplication::sendEvent(&dialog, &close);
    stillOpen = dialog.isVisible() && !close.isAccepted();
    return true;
  });
  whenReady(&dialog, [&] {
    if (dialog.state() != ProgressLog::State::finished) return false;
    dialog.close();
    return true;
  });
  dialog.run([](RunNotificator& notificator) {
    notificator.notify(L"waiting", kProgressLine);
    while (!notificator.isAborted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(hasLine(dialog, L"Aborted by user"));
  EXPECT_FALSE(dialog.isVisible());
}

TEST(ProgressDialog, AQuestionIsAnsweredOnTheGuiThreadWhileTheWorkerWaits) {
  ProgressDialog dialog(nullptr);
  std::atomic<bool> askedOnGui{false};
  int answer = -1, none = -1;
  whenReady(&dialog, [&] {
    if (dialog.state() != ProgressLog::State::finished) return false;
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
    notificator.notify(L"answered", kProgressLine);
  });
  EXPECT_TRUE(askedOnGui);
  EXPECT_EQ(answer, 7);
  EXPECT_EQ(none, 0);
  EXPECT_TRUE(hasLine(dialog, L"answered"));
  EXPECT_THROW(dialog.runModal([](QWidget*) { return 1; }), std::logic_error);
}

TEST(ProgressDialog, LinesAfterTheEndAreDroppedAndAnEscapedErrorIsListed) {
  ProgressDialog dialog(nullptr);
  whenReady(&dialog, [&] {
    if (dialog.state() != ProgressLog::State::finished) return false;
    dialog.grab().save("/tmp/orvane-progress-failed.png");
    dialog.button()->click();
    return true;
  });
  dialog.run([](RunNotificator& notificator) {
    notificator.notify(L"Start training", kPhaseLine);
    throw std::runtime_error("the source is gone");
  });
  ASSERT_GE(dialog.lines().size(), 3u);
  EXPECT_EQ(dialog.lines()[1], L"the source is gone");
  EXPECT_EQ(dialog.lines().back().rfind(L"Total time elapsed: ", 0), 0u);

  ProgressDialog second(nullptr);
  whenReady(&second, [&] {
    if (second.state() != ProgressLog::State::finished) return false;
    second.button()->click();
    return true;
  });
  second.run([](RunNotificator& notificator) {
    notificator.notify(L"last", kProgressLine);
    notificator.finish();
    notificator.notify(L"late", kProgressLine);
    notificator.finish();
  });
  EXPECT_TRUE(hasLine(second, L"last"));
  EXPECT_FALSE(hasLine(second, L"late"));
}

}  // namespace
}  // namespace orvane
