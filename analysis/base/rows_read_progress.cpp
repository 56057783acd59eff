#include "analysis/base/rows_read_progress.h"

namespace orvane {

namespace {

thread_local RowsReadScope* openScope = nullptr;
// The clock is read once every so many rows: often enough for a report within the interval
// even where a script's turn per row is slow, rarely enough to cost nothing in a native loop.
constexpr std::int64_t kRowsPerClockReading = 256;

}  // namespace

RowsReadScope::RowsReadScope(Report report, std::chrono::steady_clock::duration every)
    : report_(std::move(report)), every_(every), last_(std::chrono::steady_clock::now()) {
  if (openScope != nullptr) return;
  openScope = this;
  active_ = true;
  listenerBefore_ = listenToStatements(this);
}

RowsReadScope::~RowsReadScope() {
  if (!active_) return;
  openScope = nullptr;
  listenToStatements(listenerBefore_);
}

void RowsReadScope::statementRows(std::int64_t rows, std::chrono::steady_clock::time_point started) noexcept {
  if (inStatement_) {
    if (started != statementStarted_) return;
    counts_.rows = rows;
    reportWhenDue();
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  // A statement shorter than half the interval is part of whatever pass is going on (a look-up
  // while a script walks its rows), not a pass the user needs to hear of.
  if (now - started < every_ / 2 || now - last_ < every_) return;
  inStatement_ = true;
  statementStarted_ = started;
  streamRows_ = counts_.rows;
  ++counts_.passes;
  counts_.rows = rows;
  report();
}

void RowsReadScope::statementEnded(std::int64_t rows, std::chrono::steady_clock::time_point started) noexcept {
  if (!inStatement_ || started != statementStarted_) return;
  counts_.rows = rows;
  report();
  inStatement_ = false;
  counts_.rows = streamRows_;
}

void RowsReadScope::report() noexcept {
  last_ = std::chrono::steady_clock::now();
  reportedThisCount_ = true;
  try {
    if (report_) report_(counts_);
  } catch (...) {
    // Progress is news for the user: a report that fails changes nothing of the work.
  }
}

void RowsReadScope::reportWhenDue() noexcept {
  if (std::chrono::steady_clock::now() - last_ >= every_) report();
}

void countRowRead() noexcept {
  RowsReadScope* scope = openScope;
  if (scope == nullptr) return;
  ++scope->counts_.rows;
  scope->reportedThisCount_ = false;
  if (scope->counts_.rows % kRowsPerClockReading == 0) scope->reportWhenDue();
}

void countPassStarted() noexcept {
  RowsReadScope* scope = openScope;
  if (scope == nullptr) return;
  ++scope->counts_.passes;
  scope->counts_.rows = 0;
  scope->reportedThisCount_ = false;
}

void countPassEnded() noexcept {
  RowsReadScope* scope = openScope;
  if (scope == nullptr || scope->reportedThisCount_ || scope->counts_.passes == 0) return;
  scope->report();
}

}  // namespace orvane
