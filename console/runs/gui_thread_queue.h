// Calls from a worker thread to the GUI thread. The calls wait in a queue of their own, guarded
// by a standard mutex, and Qt is only asked to wake the GUI thread; so what a call carries
// crosses the threads under that mutex, where thread checkers can see it, and calls run in the
// order they were posted.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

class QObject;

namespace orvane {

class GuiThreadQueue {
 public:
  // owner: an object of the GUI thread that outlives every call posted.
  explicit GuiThreadQueue(QObject& owner) : owner_(owner) {}

  // Runs call on the owner's thread later; returns at once.
  void post(std::function<void()> call);
  // Runs call on the owner's thread and waits for it; what it throws is thrown here. Must not
  // be used on the owner's thread, which would wait for itself.
  void call(const std::function<void()>& call);

 private:
  void drain();

  QObject& owner_;
  std::mutex mutex_;
  std::deque<std::function<void()>> calls_;
};

}  // namespace orvane
