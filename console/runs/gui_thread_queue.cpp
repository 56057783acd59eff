#include "console/runs/gui_thread_queue.h"

#include <QMetaObject>
#include <exception>
#include <future>

namespace orvane {

void GuiThreadQueue::post(std::function<void()> call) {
  // Qt's wake-up event is made here and freed on the GUI thread once drain has run; Qt's own
  // hand-over is invisible to thread checkers, so the event is posted under the mutex that
  // drain takes before Qt frees it. By name: a functor given to Qt would be freed likewise.
  const std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back(std::move(call));
  QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
}

void GuiThreadQueue::call(const std::function<void()>& call) {
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  post([&call, &done] {
    try {
      call();
      done.set_value();
    } catch (...) {
      done.set_exception(std::current_exception());
    }
  });
  finished.get();
}

void GuiThreadQueue::drain() {
  std::deque<std::function<void()>> due;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    due.swap(calls_);
  }
  for (const std::function<void()>& call : due) call();
}

}  // namespace orvane
