// WorkCrew: threads started once and lent to one job after another.
//
// A run that works on all cores batch after batch starts its threads once, not for every
// batch: between jobs, and whenever a job leaves them nothing to do, they sleep on a futex
// (FutexSignal), so an idle crew costs no CPU.
//
// run(wanted, help, lead, release): help(w) runs on helpers w = 1 .. n (n the smaller of wanted
// and helpers()) while the calling thread runs lead(); once lead returns or throws, release() is
// called, which must make every help(w) return soon, and run() waits for all of them. Then it
// rethrows lead's exception if it threw, else the first helper's (by number). Whatever happens,
// no helper is inside help when run() returns or throws.
//
// Thread rule: one run at a time, from any one thread at a time; the destructor ends and joins
// the threads (no run may be going on then).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "analysis/base/futex_signal.h"

namespace orvane {

class WorkCrew {
 public:
  // Starts `helpers` threads, or as many as the system gives.
  explicit WorkCrew(unsigned helpers);
  ~WorkCrew();
  WorkCrew(const WorkCrew&) = delete;
  WorkCrew& operator=(const WorkCrew&) = delete;

  unsigned helpers() const noexcept { return static_cast<unsigned>(helpers_.size()); }

  void run(unsigned wanted, const std::function<void(unsigned worker)>& help, const std::function<void()>& lead,
           const std::function<void()>& release);

 private:
  struct Helper;
  void serve(Helper& self, unsigned worker);

  std::vector<std::unique_ptr<Helper>> helpers_;
  // The job; written before the helpers are called, read by them after.
  const std::function<void(unsigned)>* job_ = nullptr;
  bool closing_ = false;
  std::atomic<unsigned> busy_{0};  // helpers still in the job
  FutexSignal returned_;            // rung when the last helper leaves the job
};

}  // namespace orvane
