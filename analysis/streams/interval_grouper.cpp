/*
 * For each incoming event, finds the earlier events at a distance within the bounds and hands each
 * pair to a sink, then keeps the event. The recent events are trimmed to those after the last one
 * found beyond the upper bound. The in-memory sink rounds each length to its unit and appends it
 * to pieces that are reserved up front, until the caller takes them.
 */
#include "analysis/streams/interval_grouper.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "analysis/base/date_time.h"
#include "platform/oleaut/conversion.h"

namespace orvane {

namespace {

// A ten-thousandth of a second in days, so that an interval of exactly a bound is kept although
// the dates are doubles.
constexpr double kToleranceDays = 1.1574074074074074e-9;

// The memory sink's pieces: 12 KB at first, doubling up to 768 KB.
constexpr std::size_t kFirstPiece = 1024;
constexpr std::size_t kLargestPiece = 65536;

}  // namespace

interval_grouper::interval_grouper(std::wstring recordIdColumn, std::wstring timeColumn,
                                   double longestDays, double shortestDays, callback& sink)
    : recordIdColumn_(std::move(recordIdColumn)),
      timeColumn_(std::move(timeColumn)),
      sink_(sink),
      upperBound_(longestDays + kToleranceDays),
      lowerBound_(shortestDays - kToleranceDays) {}

bool interval_grouper::take_row(DataSource& row) {
  const std::int32_t id = toInt32(row.getValue(recordIdColumn_));
  // Both conversions run before the loop, so a conversion that throws leaves recent_ unchanged.
  const double t = linearDays(DateTime(row.getValue(timeColumn_)).value());

  std::size_t tooOld = 0;  // one past the last event older than the upper bound
  for (std::size_t i = 0; i < recent_.size(); ++i) {
    const auto& [earlierId, earlierTime] = recent_[i];
    if (earlierTime == t) continue;
    const double d = t - earlierTime;
    if (d >= lowerBound_ && d <= upperBound_) {
      if (!sink_.on_interval(earlierId, id, d)) return false;
    } else if (d > upperBound_) {
      tooOld = i + 1;
    }
  }
  // Drops the prefix up to the last event found too old. With an upper bound of one day and
  // earlier times 0.0, 0.5 and 1.2, a row at 2.0 marks the first two as too old (2.0 and 1.5 days)
  // and reports the 0.8-day interval if it reaches the lower bound.
  recent_.erase(recent_.begin(), recent_.begin() + static_cast<std::ptrdiff_t>(tooOld));
  recent_.emplace_back(id, t);
  return true;
}

memory_interval_grouper_callback::memory_interval_grouper_callback(double factor, std::size_t maxIntervals)
    : factor_(factor), maxIntervals_(maxIntervals) {}

bool memory_interval_grouper_callback::on_interval(std::int32_t firstId, std::int32_t secondId,
                                                   double lengthDays) {
  // The check runs before the append, so the sink never holds more than maxIntervals intervals.
  if (collected_ >= maxIntervals_) {
    throw std::runtime_error("A group has more than " + std::to_string(maxIntervals_) +
                             " intervals within the bounds; narrow the bounds or the grouping");
  }
  // Rounds half up in the table's unit: 0.5 days at factor 86400 gives 43200. The result is
  // clamped to the int32 range before narrowing.
  const double length = std::floor(lengthDays * factor_ + 0.5);
  const double limit = std::numeric_limits<std::int32_t>::max();
  if (pieces_.empty() || pieces_.back().size() == pieces_.back().capacity()) {
    const std::size_t size =
        pieces_.empty() ? kFirstPiece : std::min(2 * pieces_.back().capacity(), kLargestPiece);
    pieces_.emplace_back().reserve(size);
  }
  pieces_.back().push_back(IntervalInfo{firstId, secondId,
                                        static_cast<std::int32_t>(std::max(-limit, std::min(limit, length)))});
  ++collected_;
  return true;
}

std::vector<std::vector<IntervalInfo>> memory_interval_grouper_callback::takeCollected() {
  collected_ = 0;
  return std::exchange(pieces_, {});
}

}  // namespace orvane
