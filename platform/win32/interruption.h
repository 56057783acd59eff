// Interruption of long native work on a thread.
//
// Whoever runs work that must end on request (a script's call with its stop flag and time
// budget, platform/script) opens an InterruptionScope on its thread for the work's duration.
// The long loops of the layers below, which a script can start without the interpreter being
// able to interrupt them (an SQLite statement, a file read, the conversion of a large array),
// ask interruptionRequested now and then and end with throwIfInterruptionRequested.
//
// Scopes nest: an inner scope (a component called by another) answers for itself and for every
// scope around it, so the outermost budget holds for the whole call. Without a scope nothing is
// ever interrupted.
//
// Thread rules: a scope belongs to the thread that opened it and must close on it, innermost
// first (it is a stack object).
#pragma once

#include <cstddef>
#include <exception>

namespace orvane {

class InterruptionScope {
 public:
  // check answers whether the work must end; it is called with context, must not throw, and
  // may be called from another thread (see currentInterruptionScope).
  using Check = bool (*)(const void* context) noexcept;

  InterruptionScope(Check check, const void* context) noexcept;
  ~InterruptionScope();
  InterruptionScope(const InterruptionScope&) = delete;
  InterruptionScope& operator=(const InterruptionScope&) = delete;

  // Whether this scope, or one around it, asks the work to end.
  bool requested() const noexcept;
  // The scope around this one on its thread, or null.
  const InterruptionScope* outer() const noexcept { return outer_; }

 private:
  Check check_;
  const void* context_;
  const InterruptionScope* outer_;
};

// The innermost scope of this thread, or null. While this thread waits in a call it cannot
// leave by itself (a database driver's), another thread may ask that scope (requested) and
// cancel the call; so the checks of scopes must be safe to run from another thread while the
// thread that opened them waits.
const InterruptionScope* currentInterruptionScope() noexcept;

// Whether the innermost scope of this thread (or one around it) asks the work to end; false
// when the thread has no scope.
bool interruptionRequested() noexcept;

// ComError E_ABORT ("The work was stopped: ...") when interruptionRequested.
void throwIfInterruptionRequested();

// A long loop's questions to the interruption: step() at each turn asks once every `every`
// turns (throwIfInterruptionRequested), often enough for a Stop to be heard at once in the
// largest input and rarely enough to cost nothing.
class InterruptionPace {
 public:
  explicit InterruptionPace(std::size_t every) noexcept : every_(every) {}
  void step() {
    if (++turns_ % every_ == 0) throwIfInterruptionRequested();
  }

 private:
  std::size_t every_;
  std::size_t turns_ = 0;
};

// Whether error is what ends interrupted work: ComError E_ABORT, thrown by
// throwIfInterruptionRequested or by a read given up (data_file_read.h). A run whose user asked
// it to stop reports such an error as its stop, not as a failure.
bool isInterruption(const std::exception_ptr& error) noexcept;

}  // namespace orvane
