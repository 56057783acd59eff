// Calls from a worker thread to the GUI thread. The calls wait in a queue of their own, guarded
// by a standard mutex, and Qt is only asked, under that mutex, to wake the GUI thread through a
// named slot, which carries nothing; so what a call carries, and Qt's wake-up event itself,
// cross the threads under that mutex, where thread checkers can see it, and calls run in the
// order they were posted.
#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

namespace orvane {

class GuiThreadQueue final : public QObject {
  Q_OBJECT

 public:
  // Made on the GUI thread, whose calls it runs; it must outlive every call posted.
  GuiThreadQueue() = default;

  // Runs call on the GUI thread later; returns at once.
  void post(std::function<void()> call);
  // Runs call on the GUI thread and waits for it; what it throws is thrown here. Must not be
  // used on the GUI thread, which would wait for itself.
  void call(const std::function<void()>& call);

 private slots:
  void drain();

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> calls_;
};

}  // namespace orvane
