/*
 * Keeps a run's status lines plus one running line with the elapsed time. refresh erases that line
 * and appends it again below each phase or progress line, and rewrites it in place on a tick.
 * finish replaces it with the total time.
 */
#include "console/runs/progress_log.h"

#include <cstdio>

#include "console/runs/run_strings.h"

namespace orvane {

std::wstring formatElapsed(std::chrono::steady_clock::duration span) {
  // 93784 s gives 1:02:03:04: 93784/86400 = 1, 93784/3600 % 24 = 2, 93784/60 % 60 = 3, 93784 % 60
  // = 4.
  const long long total = std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(span).count());
  wchar_t text[48];
  std::swprintf(text, sizeof text / sizeof *text, L"%lld:%02lld:%02lld:%02lld", total / 86400, total / 3600 % 24,
                total / 60 % 60, total % 60);
  return text;
}

void ProgressLog::addLine(const std::wstring& text, LineKind kind, SteadyTime now) {
  if (state_ == State::Finished) return;
  lines_.push_back(text);
  refresh(kind, now);
}

bool ProgressLog::requestStop() {
  if (state_ != State::Running) return false;
  state_ = State::StopRequested;
  return true;
}

void ProgressLog::finish(SteadyTime now) {
  if (state_ == State::Finished) return;
  // Erasing by index after this push still hits the running line, because push_back only appends
  // behind it.
  if (state_ == State::StopRequested) lines_.push_back(run_text::kAbortedByUser);
  if (runningLine_ >= 0) lines_.erase(lines_.begin() + runningLine_);
  runningLine_ = -1;
  lines_.push_back(run_text::kTotalTimeElapsed + formatElapsed(now - start_));
  state_ = State::Finished;
}

void ProgressLog::refresh(LineKind kind, SteadyTime now) {
  // With the elapsed time hidden, no running line is added, and one already listed keeps its last
  // text.
  if (state_ == State::Finished || !elapsedShown_.load(std::memory_order_relaxed) || lines_.empty()) return;
  if (kind == LineKind::Phase || kind == LineKind::Progress) {
    if (runningLine_ >= 0) lines_.erase(lines_.begin() + runningLine_);
    runningLine_ = -1;
  } else if (kind != LineKind::Refresh) {
    return;
  }
  const std::wstring text = run_text::kTimeElapsed + formatElapsed(now - start_);
  if (runningLine_ < 0) {
    lines_.push_back(text);
    // The index lets each tick rewrite this entry instead of appending another.
    runningLine_ = static_cast<std::ptrdiff_t>(lines_.size()) - 1;
  } else {
    lines_[static_cast<std::size_t>(runningLine_)] = text;
  }
}

}  // namespace orvane
