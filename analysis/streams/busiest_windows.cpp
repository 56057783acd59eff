#include "analysis/streams/busiest_windows.h"

#include <algorithm>

#include "analysis/base/variant_compare.h"
#include "analysis/streams/window_time.h"

namespace orvane {

namespace {

// The engine lets a row through up to a second before the newest entry, whose own rows may lie
// up to a second after it: a later row is never more than this much earlier than an earlier
// one (with room for the rounding to the millisecond).
constexpr std::int64_t kDisorderMs = 3000;

}  // namespace

BusiestWindowsPass::BusiestWindowsPass(AggregationSettings settings, BusiestWindowsReceiver& receiver)
    : timeColumn_(settings.timeColumn),
      primaryKeyColumn_(settings.primaryKeyColumn),
      halfWindowMs_((static_cast<std::int64_t>(settings.intervalSeconds) / 2 + 1) * 1000),
      receiver_(receiver),
      engine_(std::move(settings), *this) {}

BusiestWindowsPass::~BusiestWindowsPass() = default;

void BusiestWindowsPass::processRow(DataSource& row) {
  const std::int64_t openedBefore = engine_.centersOpened();
  engine_.processRow(row);
  hadRow_ = true;
  if (!limit_) return;
  const bool opened = engine_.centersOpened() > openedBefore;
  Variant id;
  if (!primaryKeyColumn_.empty()) id = row.getValue(primaryKeyColumn_);
  rows_.push_back(Row{std::move(id), millisecondsOf(row.getValue(timeColumn_)), 0, opened, false});
  if (opened) open_.push_back(end() - 1);
  walk(false);
}

void BusiestWindowsPass::endOfData() {
  if (hadRow_) engine_.endOfData();
}

bool BusiestWindowsPass::groupInitiated(const Variant& key) {
  limit_ = receiver_.windowLimit(key);
  peak_ = 0;
  peakId_ = Variant::null();
  beyond_.clear();
  rows_.clear();
  open_.clear();
  base_ = next_ = first_ = 0;
  last_ = taken_ = -1;
  return true;
}

bool BusiestWindowsPass::centerComplete(const Variant& id, std::int32_t count) {
  if (count > peak_) {
    peak_ = count;
    peakId_ = id;
  }
  if (!limit_) return true;
  // Centres leave in the order they opened but for rows out of time order: the centre is the
  // oldest open one of its id.
  auto centre = std::find_if(open_.begin(), open_.end(), [&](std::int64_t index) { return variantEquivalent(at(index).id, id); });
  if (centre == open_.end()) return true;
  Row& row = at(*centre);
  row.centreOpen = false;
  row.counted = true;
  row.count = count;
  open_.erase(centre);
  return true;
}

bool BusiestWindowsPass::groupComplete(const Variant& key) {
  if (limit_) walk(true);
  receiver_.busiestWindow(key, peak_, peakId_, beyond_);
  beyond_.clear();
  rows_.clear();
  open_.clear();
  limit_.reset();
  return true;
}

void BusiestWindowsPass::walk(bool groupEnded) {
  for (; next_ < end(); ++next_) {
    const Row& row = at(next_);
    if (row.centreOpen) break;
    if (!row.counted || !(row.count > *limit_)) continue;
    const std::int64_t centreMs = row.ms;
    while (centreMs - at(first_).ms >= halfWindowMs_) ++first_;
    last_ = std::max(last_, next_);
    while (last_ + 1 < end() && at(last_ + 1).ms - centreMs < halfWindowMs_) ++last_;
    // The window's last row is known once a row beyond it has arrived.
    if (!groupEnded && last_ + 1 == end()) break;
    for (std::int64_t j = std::max(first_, taken_ + 1); j <= last_; ++j) beyond_.push_back(at(j).id);
    taken_ = last_;
  }
  forgetPassedRows();
}

void BusiestWindowsPass::forgetPassedRows() {
  // A row far enough before the next one to walk is before the window of every later row too
  // (kDisorderMs): the walk would pass it; rows before the first one it still reads go.
  if (next_ < end()) {
    const std::int64_t nextMs = at(next_).ms;
    while (first_ < next_ && at(first_).ms <= nextMs - halfWindowMs_ - kDisorderMs) ++first_;
  }
  while (base_ < first_) {
    rows_.pop_front();
    ++base_;
  }
}

}  // namespace orvane
