/*
 * Keeps one progress listener per thread in a thread-local pointer; setting one hands back the
 * previous, so callers can restore it.
 */
#include "platform/win32/statement_progress.h"

namespace orvane {

namespace {

thread_local StatementProgressListener* threadListener = nullptr;

}  // namespace

StatementProgressListener* listenToStatements(StatementProgressListener* listener) noexcept {
  StatementProgressListener* before = threadListener;
  threadListener = listener;
  return before;
}

StatementProgressListener* statementListener() noexcept { return threadListener; }

}  // namespace orvane
