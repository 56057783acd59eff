// What the progress window shows, without the window: the status lines of a run, the running
// line with the time elapsed, and where the run stands. Times come from the caller (a steady
// clock), so the arithmetic is the same in tests and on screen.
//
// GUI thread only, except the elapsed-time switch, which the worker may flip.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace orvane {

using SteadyTime = std::chrono::steady_clock::time_point;

// Kinds of status lines: the timer's refresh leaves the running line in place; a phase line
// (where the run stands: it starts, a cluster begins or is done) or a progress line (any other
// news) moves it below itself; a value of no kind is listed and changes nothing else.
enum class LineKind { Refresh, Phase, Progress };

// "days:hh:mm:ss" of a span (days as many digits as needed; a negative span counts as 0).
std::wstring formatElapsed(std::chrono::steady_clock::duration span);

class ProgressLog {
 public:
  enum class State { Running, StopRequested, Finished };

  explicit ProgressLog(SteadyTime start) : start_(start) {}

  // Appends a status line (dropped once finished) and refreshes the running line by its kind.
  void addLine(const std::wstring& text, LineKind kind, SteadyTime now);
  // The timer's tick: refreshes the running line in place.
  void tick(SteadyTime now) { refresh(LineKind::Refresh, now); }
  // True when the request changed the state (a second request, or one after the end, does not).
  bool requestStop();
  // The end of the run: the running line goes, "Aborted by user" when a stop was requested, and
  // the total time as the last line. Later calls change nothing.
  void finish(SteadyTime now);

  // The worker's switch; takes effect at the next line or tick.
  void showElapsedTime(bool on) { elapsedShown_.store(on, std::memory_order_relaxed); }

  State state() const { return state_; }
  const std::vector<std::wstring>& lines() const { return lines_; }

 private:
  void refresh(LineKind kind, SteadyTime now);

  SteadyTime start_;
  State state_ = State::Running;
  std::vector<std::wstring> lines_;
  std::ptrdiff_t runningLine_ = -1;
  std::atomic<bool> elapsedShown_{true};
};

}  // namespace orvane
