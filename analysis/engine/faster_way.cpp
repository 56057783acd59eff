#include "analysis/engine/faster_way.h"

#include <algorithm>

namespace orvane {

bool FasterWay::otherIsFaster() const noexcept { return perItem_[1] >= 0.0 && perItem_[1] < 0.9 * perItem_[0]; }

bool FasterWay::other() const noexcept {
  if (!started_[0]) return false;
  if (!started_[1]) return true;
  if (perItem_[0] < 0.0) return false;
  if (perItem_[1] < 0.0) return true;
  return rechecking() ? !otherIsFaster() : otherIsFaster();
}

void FasterWay::took(bool other, double seconds, std::size_t items) noexcept {
  if (items < kFewest || !(seconds >= 0.0)) return;
  if (!started_[other ? 1 : 0]) {
    started_[other ? 1 : 0] = true;
    return;
  }
  const bool trial = perItem_[0] >= 0.0 && perItem_[1] >= 0.0 && rechecking();
  const bool before = otherIsFaster();
  const double perItem = seconds / static_cast<double>(items);
  double& kept = perItem_[other ? 1 : 0];
  // Half the last batch, half what came before: one batch the system held back does not turn
  // the choice on its own.
  kept = kept < 0.0 ? perItem : 0.5 * (kept + perItem);
  if (!trial) {
    ++sinceRecheck_;
    return;
  }
  sinceRecheck_ = 0;
  recheckEvery_ = otherIsFaster() == before ? std::min(2 * recheckEvery_, kLastRecheck) : kFirstRecheck;
}

}  // namespace orvane
