// FasterWay: which of two ways of doing the same work, batch after batch, runs faster here.
//
// Whether a pool of threads beats one thread depends on the machine and on what else runs on
// it, so a run decides from what it measures: the first batch goes the plain way, the second
// the other way, and from then on each batch goes the way whose last measured batches took
// less time per item. The way not taken is tried again after kFirstRecheck batches, and after
// twice as many each time that trial leaves the choice as it was (at most kLastRecheck): a run
// follows a machine that grows busier or quieter, and pays little for the trials when the
// choice holds. The other way must be faster by a tenth to be taken: it costs the machine more
// CPU for the same work.
//
// Each way's first batch is not measured: the run's first batch is compiled while nothing else
// of the run uses the cores yet, and the other way's first batch pays for starting its threads
// beside the work that has begun by then, so either would compare unlike conditions. The first
// four batches therefore go plain, other, plain, other.
//
// Measurements of fewer than kFewest items are left out (a short last batch says little), and do
// not count as a way's first batch.
// Thread rule: one thread at a time.
#pragma once

#include <cstddef>

namespace orvane {

class FasterWay {
 public:
  static constexpr std::size_t kFirstRecheck = 8;
  static constexpr std::size_t kLastRecheck = 64;
  static constexpr std::size_t kFewest = 1000;

  // Whether the next batch goes the other way.
  bool other() const noexcept;
  // What a batch that went that way took.
  void took(bool other, double seconds, std::size_t items) noexcept;

 private:
  bool otherIsFaster() const noexcept;
  bool rechecking() const noexcept { return sinceRecheck_ + 1 >= recheckEvery_; }

  bool started_[2] = {false, false};  // each way's first batch, which is not measured, was taken
  double perItem_[2] = {-1.0, -1.0};  // seconds per item of the plain way and the other; -1: not measured
  std::size_t sinceRecheck_ = 0;      // batches measured since the way not taken was last tried
  std::size_t recheckEvery_ = kFirstRecheck;
};

}  // namespace orvane
