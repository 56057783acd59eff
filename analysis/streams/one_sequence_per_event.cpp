#include "analysis/streams/one_sequence_per_event.h"

#include <algorithm>

namespace orvane {

std::vector<found_sequence> oneSequencePerEvent(std::vector<found_sequence> sequences) {
  std::stable_sort(sequences.begin(), sequences.end(), [](const found_sequence& a, const found_sequence& b) {
    if (a.recordIds.size() != b.recordIds.size()) return a.recordIds.size() > b.recordIds.size();
    if (a.periodSeconds != b.periodSeconds) return a.periodSeconds < b.periodSeconds;
    const std::int32_t firstA = a.recordIds.empty() ? 0 : a.recordIds.front();
    const std::int32_t firstB = b.recordIds.empty() ? 0 : b.recordIds.front();
    return firstA < firstB;
  });

  // The events by rank among the group's distinct record ids, so that "taken" is a flag per
  // event rather than a search per id.
  std::vector<std::int32_t> events;
  for (const found_sequence& s : sequences) events.insert(events.end(), s.recordIds.begin(), s.recordIds.end());
  std::sort(events.begin(), events.end());
  events.erase(std::unique(events.begin(), events.end()), events.end());
  const auto rank = [&events](std::int32_t id) {
    return static_cast<std::size_t>(std::lower_bound(events.begin(), events.end(), id) - events.begin());
  };

  std::vector<bool> taken(events.size(), false);
  std::vector<found_sequence> kept;
  std::vector<std::size_t> ranks;
  for (found_sequence& s : sequences) {
    ranks.clear();
    bool free = true;
    for (std::int32_t id : s.recordIds) {
      const std::size_t r = rank(id);
      if (taken[r]) {
        free = false;
        break;
      }
      ranks.push_back(r);
    }
    if (!free) continue;
    for (std::size_t r : ranks) taken[r] = true;
    kept.push_back(std::move(s));
  }
  return kept;
}

}  // namespace orvane
