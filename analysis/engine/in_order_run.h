// runInOrder: items taken through three stages, the middle one on all cores, without a barrier.
//
//   prepare(i)                on the calling thread, in item order: what must not run on threads
//   work(first, end, worker)  on any thread, a block of consecutive prepared items at a time
//   finish(i)                 on the calling thread, in item order, once item i's block is worked
//
// Blocks are taken from a shared counter and finished as soon as they and every block before
// them are worked, while the other threads go on with later blocks: a thread the system holds
// back delays the hand-off of its own block only, not everybody's work. The calling thread
// prepares (as far ahead as the window allows), finishes and, when it has nothing to hand on,
// works blocks itself. A thread with nothing to do sleeps on a futex at once (FutexSignal): on a
// shared machine a thread that watches for work burns a core another thread could use. The
// other threads are a WorkCrew's, started once by whoever runs batch after batch; a crew can be
// lent to one run at a time.
//
// window bounds the items between prepare and finish: items i and i + window are never both
// in that state, so callers keep each item's result in slot i % window of their own ring.
//
// Thread promise: prepare and finish run on the calling thread only; work runs on up to
// `threads` threads at once (the calling one included) on different blocks, concurrently with
// prepare and finish of other items. worker numbers a thread: 0 is the calling thread, each
// other thread keeps one number from 1 to threads - 1 for the whole run, so per-thread tools
// can be kept by number. What prepare(i) wrote is visible to the work on item i, and what that
// work wrote to finish(i).
#pragma once

#include <cstddef>
#include <functional>

namespace orvane {

class WorkCrew;

struct InOrderStages {
  // False ends the run before item i: earlier items are still worked and finished, item i and
  // later ones are neither.
  std::function<bool(std::size_t i)> prepare;
  std::function<void(std::size_t first, std::size_t end, unsigned worker)> work;
  // False ends the run with item i not counted as finished.
  std::function<bool(std::size_t i)> finish;
};

// Runs items [0, count) through the stages in blocks of `block` items on up to `threads`
// threads (0 or 1: everything on the calling thread). Returns the number of items finished
// (finish returned true): count unless prepare or finish ended the run early.
// window must be a positive multiple of block, else std::invalid_argument. An exception from
// prepare or finish propagates at once; one from work is rethrown on the calling thread when
// the finishing reaches its block (the items before it are finished). Whatever ends the run,
// every other thread has stopped and been joined before runInOrder returns or throws.
std::size_t runInOrder(std::size_t count, std::size_t block, std::size_t window, unsigned threads,
                       const InOrderStages& stages);
// The same on the crew's threads: up to `threads` (the calling one included, at most the crew's
// helpers and the calling one).
std::size_t runInOrder(std::size_t count, std::size_t block, std::size_t window, WorkCrew& crew, unsigned threads,
                       const InOrderStages& stages);

}  // namespace orvane
