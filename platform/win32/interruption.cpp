/*
 * Keeps a per-thread stack of interruption scopes linked through outer_. Each scope becomes
 * innermost when made and restores the one it found when it ends, so scopes must end in reverse
 * order. requested walks outward and stops at the first check that answers true. A stop is
 * reported as ComError E_ABORT, which isInterruption recognizes.
 */
#include "platform/win32/interruption.h"

#include "platform/oleaut/com_error.h"

namespace orvane {
namespace {

thread_local const InterruptionScope* innermost = nullptr;

}  // namespace

InterruptionScope::InterruptionScope(Check check, const void* context) noexcept
    : check_(check), context_(context), outer_(innermost) {
  innermost = this;
}

InterruptionScope::~InterruptionScope() { innermost = outer_; }

bool InterruptionScope::requested() const noexcept {
  for (const InterruptionScope* scope = this; scope; scope = scope->outer_)
    if (scope->check_(scope->context_)) return true;
  return false;
}

const InterruptionScope* currentInterruptionScope() noexcept { return innermost; }

bool interruptionRequested() noexcept { return innermost && innermost->requested(); }

bool isInterruption(const std::exception_ptr& error) noexcept {
  try {
    // A null error is not rethrown and counts as no interruption.
    if (error) std::rethrow_exception(error);
  } catch (const ComError& e) {
    return e.hr() == E_ABORT;
  } catch (...) {
  }
  return false;
}

void throwIfInterruptionRequested() {
  if (interruptionRequested())
    throw ComError(E_ABORT, L"The work was stopped: the run was cancelled or its time ran out.");
}

}  // namespace orvane
