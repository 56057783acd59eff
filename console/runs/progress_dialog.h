// The "Process Status" window: a long run works on one worker thread while this application-
// modal window lists its status lines with the time elapsed and offers "Stop". The worker
// starts on the window's first event-loop turn and is joined after the window has closed; the
// window closes only once the run has finished, so its end ("Aborted by user", the total time
// and "OK") is always shown. "Stop" is acknowledged at once: the button reads "Stopping..." and
// is disabled until the run ends, however long the run takes to reach its next check. Closing
// the window (the close box, Escape) while the run works asks whether to stop it.
//
// The RunNotificator calls may come from any thread: lines and the end are queued to the GUI
// thread in the order sent, a question blocks the worker until the user has answered (and is
// refused on the GUI thread, where it would wait for itself).
#pragma once

#include <QDialog>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>

#include "console/runs/gui_thread_queue.h"
#include "console/runs/progress_log.h"
#include "console/runs/run_notificator.h"

class QListWidget;
class QPushButton;

namespace orvane {

using SteadyClock = std::function<SteadyTime()>;

class CNotificatorDlg final : public QDialog, public RunNotificator {
 public:
  // clock: the steady clock of the elapsed times (the system's when empty).
  explicit CNotificatorDlg(QWidget* parent, SteadyClock clock = {});
  ~CNotificatorDlg() override;

  // Runs work on the worker behind the window and returns when the user has closed the window
  // after the end of the run. What escapes work is listed as a line; the end is always sent.
  void run(const std::function<void(RunNotificator&)>& work);
  // For work that is one step of something the user does elsewhere (the page that asked for it
  // says how it ended): the window closes by itself once the run has ended.
  void setClosesAtEnd(bool on) { closesAtEnd_ = on; }

  void notify(const std::wstring& text, LineKind kind) override;
  void showMessage(const std::wstring& text, const std::wstring& caption) override;
  int runModal(const ModalQuestion& question) override;
  bool isAborted() const override { return stop_.load(std::memory_order_acquire); }
  void finish() override;
  void showElapsedTime(bool on) override { log_.showElapsedTime(on); }

  ProgressLog::State state() const { return log_.state(); }
  const std::vector<std::wstring>& lines() const { return log_.lines(); }
  QPushButton* button() const { return button_; }
  // Runs call on the GUI thread while the worker waits (the worker's other GUI work, such as
  // creating clusters); refused on the GUI thread.
  void callOnGuiThread(const std::function<void()>& call);

 protected:
  // Escape and the close box ask whether to stop the run while it goes on, do nothing once a
  // stop was asked for, and close the window after the end. The close box comes here through
  // QDialog's own closeEvent, which keeps the window open while reject leaves it shown.
  void reject() override;

 private:
  void startWorker(const std::function<void(RunNotificator&)>& work);
  void pressed();
  void requestStop();
  void askToStop();
  void ended();
  void showLines();

  SteadyClock clock_;
  ProgressLog log_;
  QListWidget* list_ = nullptr;
  std::vector<std::wstring> shown_;  // the list's lines as last shown
  QPushButton* button_ = nullptr;
  QTimer timer_;
  std::thread worker_;
  GuiThreadQueue queue_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finishSent_{false};
  bool closesAtEnd_ = false;
};

// Runs work behind the window for work that is one step of something the user does elsewhere
// (the page that asked for it says how it ended): the window closes by itself at the end,
// unless work returns true, its last lines being for the user to read (the window then waits
// for OK). What work throws is not listed but thrown here once the window has closed; work
// catches itself what is no failure (the end of a Stop). GUI thread only.
void runBehindWindow(QWidget* parent, SteadyClock clock, const std::function<bool(RunNotificator&)>& work);

}  // namespace orvane
