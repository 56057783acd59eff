// INotificator: the progress interface of a long run (training, classification), through
// which the run's user can stop it.
//
// Long loops of the analysis library receive a pointer to one (or null) and ask
// isAborted() once per row, event or step, stopping at the first true answer.
//
// Thread rules: the stop request is set on one thread (the user-interface thread) and read on
// the worker thread without a lock, so the flag is atomic. Everything else in a notificator
// belongs to the thread that made it.
#pragma once

#include <atomic>

#include "platform/win32/interruption.h"

namespace orvane {

class INotificator {
 public:
  virtual ~INotificator() = default;
  // True once the user has asked the running operation to stop. Safe to call from any thread.
  virtual bool isAborted() const = 0;
};

// True when a notificator is given and reports a stop request; null means "cannot be stopped".
inline bool isAborted(const INotificator* notificator) {
  return notificator != nullptr && notificator->isAborted();
}

// The notificator of a run without a progress dialog: it never reports a stop.
class NoDialogNotificator final : public INotificator {
 public:
  bool isAborted() const override { return false; }
};

// A notificator whose stop flag any thread can raise (the progress dialog's "Stop" button,
// or a test). Once raised it stays raised.
class StopFlagNotificator : public INotificator {
 public:
  void requestStop() noexcept { stop_.store(true, std::memory_order_release); }
  bool isAborted() const override { return stop_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> stop_{false};
};

// For its life, the long native work of this thread that asks interruptionRequested (file and
// row reads, SQL statements, script calls and the analysers they drive) ends, with ComError
// E_ABORT, once the notificator reports a stop: a run opens one around its whole work, so that
// no step of it is deaf to the user's Stop. Null: nothing is asked. One thread, a stack object.
class StopRequestScope {
 public:
  explicit StopRequestScope(const INotificator* notificator) noexcept
      : scope_(&asks, notificator) {}

 private:
  static bool asks(const void* notificator) noexcept {
    try {
      return isAborted(static_cast<const INotificator*>(notificator));
    } catch (...) {
      return false;  // a notificator that cannot answer has not asked for a stop
    }
  }

  InterruptionScope scope_;
};

}  // namespace orvane
