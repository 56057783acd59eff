/*
 * Makes a greedy choice. The sequences are sorted longest first and then walked in that order. A
 * sequence is kept only when none of its record ids is already taken, and keeping it marks all of
 * its ids as taken.
 */
#include "analysis/streams/one_sequence_per_event.h"

#include <algorithm>
#include <unordered_set>

namespace orvane {

std::vector<found_sequence> oneSequencePerEvent(std::vector<found_sequence> sequences) {
  std::stable_sort(sequences.begin(), sequences.end(), [](const found_sequence& a, const found_sequence& b) {
    if (a.recordIds.size() != b.recordIds.size()) return a.recordIds.size() > b.recordIds.size();
    if (a.periodSeconds != b.periodSeconds) return a.periodSeconds < b.periodSeconds;
    // An empty sequence ranks as if its first id were 0.
    const std::int32_t firstA = a.recordIds.empty() ? 0 : a.recordIds.front();
    const std::int32_t firstB = b.recordIds.empty() ? 0 : b.recordIds.front();
    return firstA < firstB;
  });

  std::unordered_set<std::int32_t> taken;
  std::vector<found_sequence> kept;
  for (found_sequence& s : sequences) {
    // For example, after [1,2,3] is kept, [3,4] is skipped because 3 is taken, and [4,5] is still
    // kept.
    const bool free = std::none_of(s.recordIds.begin(), s.recordIds.end(),
                                   [&taken](std::int32_t id) { return taken.contains(id); });
    if (!free) continue;
    taken.insert(s.recordIds.begin(), s.recordIds.end());
    kept.push_back(std::move(s));
  }
  return kept;
}

}  // namespace orvane
