// How far a step that reads stored events in passes has got, for the user watching it.
//
// An analysis schema reads the results through row streams (one per pass: a statement whose
// rows it walks or hands to an analyser) and no count of its own reaches the run. While a
// RowsReadScope is open on a thread, every row a database stream of that thread moves to is
// counted (countRowRead), and every stream opened for a script starts a new pass
// (countPassStarted); the scope's report is called on the same thread with the counts, at
// most once per interval and at the end of each pass. Without a scope nothing is counted.
//
// A statement that reads a whole table before its first row (the sort in front of a pass, a
// grouping into a table, a ranking's update) counts as a pass of its own once it has worked for
// half the interval (statement_progress.h): its rows read are reported as a stream's are, and at its
// end; the count of a stream pass it interrupted goes on after it.
//
// Thread rules: a scope belongs to the thread that opened it and must close on it (a stack
// object); its report runs on that thread. Scopes do not nest: an inner one is ignored.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/win32/statement_progress.h"

namespace orvane {

struct RowsRead {
  std::int64_t rows = 0;    // rows of the current pass read so far
  std::int32_t passes = 0;  // passes begun, the current one included
};

class RowsReadScope final : private StatementProgressListener {
 public:
  // report must not throw; what it throws is dropped. every: the least time between two
  // reports within a pass.
  using Report = std::function<void(const RowsRead&)>;
  RowsReadScope(Report report, std::chrono::steady_clock::duration every);
  ~RowsReadScope() override;
  RowsReadScope(const RowsReadScope&) = delete;
  RowsReadScope& operator=(const RowsReadScope&) = delete;

  const RowsRead& counts() const noexcept { return counts_; }

 private:
  friend void countRowRead() noexcept;
  friend void countPassStarted() noexcept;
  friend void countPassEnded() noexcept;
  void report() noexcept;
  void reportWhenDue() noexcept;
  void statementRows(std::int64_t rows, std::chrono::steady_clock::time_point started) noexcept override;
  void statementEnded(std::int64_t rows, std::chrono::steady_clock::time_point started) noexcept override;

  Report report_;
  std::chrono::steady_clock::duration every_;
  std::chrono::steady_clock::time_point last_;
  RowsRead counts_;
  bool reportedThisCount_ = false;
  bool active_ = false;
  StatementProgressListener* listenerBefore_ = nullptr;
  // The statement told as a pass of its own, and the rows of the stream pass it interrupted.
  bool inStatement_ = false;
  std::chrono::steady_clock::time_point statementStarted_;
  std::int64_t streamRows_ = 0;
};

// A stream of this thread moved to a row.
void countRowRead() noexcept;
// A stream of this thread was opened for a script: a new pass begins.
void countPassStarted() noexcept;
// A stream of this thread reached its end: the pass's count is reported at once.
void countPassEnded() noexcept;

}  // namespace orvane
