#include "analysis/engine/faster_way.h"

namespace orvane {

bool FasterWay::otherIsFaster() const noexcept { return perItem_[1] >= 0.0 && perItem_[1] < 0.9 * perItem_[0]; }

bool FasterWay::other() const noexcept {
  if (perItem_[0] < 0.0) return false;
  if (perItem_[1] < 0.0) return true;
  const bool faster = otherIsFaster();
  return batches_ % kRecheck == kRecheck - 1 ? !faster : faster;
}

void FasterWay::took(bool other, double seconds, std::size_t items) noexcept {
  if (items < kFewest || !(seconds >= 0.0)) return;
  const double perItem = seconds / static_cast<double>(items);
  double& kept = perItem_[other ? 1 : 0];
  // Half the last batch, half what came before: one batch the system held back does not turn
  // the choice on its own.
  kept = kept < 0.0 ? perItem : 0.5 * (kept + perItem);
  ++batches_;
}

}  // namespace orvane
