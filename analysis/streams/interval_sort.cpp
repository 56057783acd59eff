#include "analysis/streams/interval_sort.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace orvane {

namespace {

// A table this short is sorted by comparison before the counts would pay for themselves.
constexpr std::size_t kShortTable = 256;

bool byIds(const IntervalInfo& a, const IntervalInfo& b) {
  if (a.firstID != b.firstID) return a.firstID < b.firstID;
  return a.SecondID < b.SecondID;
}

}  // namespace

void appendSortedByDistance(std::span<const std::vector<IntervalInfo>> pieces,
                            std::vector<IntervalInfo>& table) {
  std::size_t n = 0;
  std::int32_t lowest = std::numeric_limits<std::int32_t>::max();
  std::int32_t highest = std::numeric_limits<std::int32_t>::min();
  for (const auto& piece : pieces) {
    n += piece.size();
    for (const IntervalInfo& interval : piece) {
      lowest = std::min(lowest, interval.Distance);
      highest = std::max(highest, interval.Distance);
    }
  }
  if (n == 0) return;
  const std::size_t start = table.size();
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(highest) - lowest) + 1;
  table.reserve(start + n);
  if (n < kShortTable || n > std::numeric_limits<std::uint32_t>::max() || span > n / 2) {
    for (const auto& piece : pieces) table.insert(table.end(), piece.begin(), piece.end());
    std::sort(table.begin() + static_cast<std::ptrdiff_t>(start), table.end());
    return;
  }

  // next[d]: where the next interval of Distance lowest + d goes. Writing each interval once to
  // its place touches memory far more kindly than sorting in place: a busy group's intervals
  // arrive as a transpose of this order.
  std::vector<std::uint32_t> next(static_cast<std::size_t>(span), 0);
  for (const auto& piece : pieces) {
    for (const IntervalInfo& interval : piece) ++next[static_cast<std::size_t>(interval.Distance - lowest)];
  }
  std::uint32_t place = 0;
  for (std::uint32_t& count : next) place += std::exchange(count, place);
  table.resize(start + n);
  IntervalInfo* const out = table.data() + start;
  for (const auto& piece : pieces) {
    for (const IntervalInfo& interval : piece) {
      out[next[static_cast<std::size_t>(interval.Distance - lowest)]++] = interval;
    }
  }
  // next[d] is now the end of Distance lowest + d's run.
  std::uint32_t begin = 0;
  for (const std::uint32_t end : next) {
    if (!std::is_sorted(out + begin, out + end, byIds)) std::sort(out + begin, out + end, byIds);
    begin = end;
  }
}

}  // namespace orvane
