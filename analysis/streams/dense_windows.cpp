/*
 * Runs the aggregation engine with itself as handler. processRow keeps each row's id, time and
 * distinct value, and marks the row as an open centre when the engine's opened-centre count rose
 * during that row. centerComplete matches the completing id to the oldest open centre and keeps
 * that centre's time if its count reaches the floor. groupComplete picks the rows near those
 * times, clears the group and tells the receiver.
 */
#include "analysis/streams/dense_windows.h"

#include <algorithm>

#include "analysis/base/variant_compare.h"
#include "analysis/streams/window_time.h"

namespace orvane {

// The half window is cut to whole seconds before scaling, so an interval of 15 seconds gives 7000
// ms.
DenseWindowsPass::DenseWindowsPass(AggregationSettings settings, double floor, DenseWindowsReceiver& receiver)
    : timeColumn_(settings.timeColumn),
      primaryKeyColumn_(settings.primaryKeyColumn),
      distinctColumn_(settings.distinctColumn),
      halfWindowMs_(static_cast<std::int64_t>(settings.intervalSeconds / 2) * 1000),
      floor_(floor),
      receiver_(receiver),
      engine_(std::move(settings), *this) {}

DenseWindowsPass::~DenseWindowsPass() = default;

void DenseWindowsPass::processRow(DataSource& row) {
  const std::int64_t openedBefore = engine_.centersOpened();
  engine_.processRow(row);
  hadRow_ = true;
  const bool opened = engine_.centersOpened() > openedBefore;
  Variant id;
  if (!primaryKeyColumn_.empty()) id = row.getValue(primaryKeyColumn_);
  Variant value;
  if (distinctColumn_) value = row.getValue(*distinctColumn_);
  rows_.push_back(Row{std::move(id), millisecondsOf(row.getValue(timeColumn_)), std::move(value)});
  if (opened) open_.push_back(rows_.size() - 1);
}

void DenseWindowsPass::endOfData() {
  if (hadRow_) engine_.endOfData();
}

bool DenseWindowsPass::groupInitiated(const Variant&) {
  rows_.clear();
  open_.clear();
  denseMs_.clear();
  return true;
}

bool DenseWindowsPass::centerComplete(const Variant& id, std::int32_t count) {
  // Centres leave in the order they opened but for rows out of time order: the centre is the
  // oldest open one of its id.
  auto centre = std::find_if(open_.begin(), open_.end(),
                             [&](std::size_t index) { return variantEquivalent(rows_[index].id, id); });
  if (centre == open_.end()) return true;
  if (count >= floor_) denseMs_.push_back(rows_[*centre].ms);
  open_.erase(centre);
  return true;
}

bool DenseWindowsPass::groupComplete(const Variant& key) {
  std::vector<Variant> ids, seconds, values;
  std::size_t d = 0;
  for (const Row& row : rows_) {
    if (denseMs_.empty()) break;
    while (d < denseMs_.size() && denseMs_[d] < row.ms - halfWindowMs_) ++d;
    // The pointer now sits on the first dense time not before the row's window, and the row is
    // kept only if that time is not after the window's end. With a half window of 7000 and dense
    // times 10000 and 30000, a row at 4000 is kept because 10000 is within 11000. A row at 18000
    // moves the pointer past 10000 and is dropped, as 30000 lies beyond 25000.
    if (d == denseMs_.size() || denseMs_[d] > row.ms + halfWindowMs_) continue;
    ids.push_back(row.id);
    seconds.push_back(Variant(static_cast<double>(row.ms) / 1000.0));
    values.push_back(row.value);
  }
  rows_.clear();
  open_.clear();
  denseMs_.clear();
  if (!ids.empty()) receiver_.denseRows(key, ids, seconds, values);
  return true;
}

}  // namespace orvane
