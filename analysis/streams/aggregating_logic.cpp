#include "analysis/streams/aggregating_logic.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <set>
#include <stdexcept>

#include "analysis/base/variant_compare.h"
#include "platform/oleaut/conversion.h"

namespace orvane {

namespace {

// A centre's row is at most about a second away from the newest history entry, and the newest
// entry only moves forward, so a centre opened later is never more than two seconds older
// than one opened before it. Once a centre accepts a row with this much room to spare, every
// later centre accepts it too and the walk can stop (see addRow).
constexpr std::int32_t kCentreOrderSlackSeconds = 3;

[[noreturn]] void throwNotSorted() { throw std::runtime_error("Entries are not sorted by date"); }

std::int32_t secondsBetween(const DateTime& from, const DateTime& to) {
  return DateDiff(kIntervalSeconds, from, to);
}

}  // namespace

grouping_with_centers::grouping_with_centers(const AggregationSettings& settings,
                                             AggregationHandler& handler)
    : settings_(settings),
      handler_(handler),
      halfWindowSeconds_(settings.intervalSeconds / 2),
      sampler_(settings.samplingFraction, 1, settings.holdoutFraction, 1) {}

bool grouping_with_centers::inWindow(const DateTime& centreTime, const DateTime& time) const {
  return std::abs(static_cast<std::int64_t>(secondsBetween(centreTime, time))) <=
         halfWindowSeconds_;
}

DateTime grouping_with_centers::trimLimit(const DateTime& centreTime) const {
  DateTime limit = centreTime;
  limit.add(-static_cast<double>(halfWindowSeconds_), kIntervalSeconds);
  return limit;
}

void grouping_with_centers::completeAll() {
  while (!centers_.empty()) {
    // The centre leaves the list before the handler is called: a failing call deletes it and
    // leaves the later ones open.
    const center c = std::move(centers_.front());
    centers_.pop_front();
    completeCenter(c);
  }
}

bool grouping_with_centers::beginGroup(const Variant& key) {
  completeAll();
  clearHistory();
  return handler_.groupInitiated(key);
}

bool grouping_with_centers::endGroup(const Variant& key) {
  completeAll();
  clearHistory();
  return handler_.groupComplete(key);
}

void grouping_with_centers::addRow(DataSource& row) {
  const DateTime time(row.getValue(settings_.timeColumn));
  recordRow(row, time);

  for (std::size_t i = 0; i < centers_.size();) {
    const std::int32_t d = secondsBetween(centers_[i].time, time);
    if (std::abs(static_cast<std::int64_t>(d)) <= halfWindowSeconds_) {
      if (d <= halfWindowSeconds_ - kCentreOrderSlackSeconds) break;
      ++i;
      continue;
    }
    const center c = std::move(centers_[i]);
    centers_.erase(centers_.begin() + static_cast<std::ptrdiff_t>(i));
    completeCenter(c);
  }

  if (sampler_.accept()) {
    Variant id;
    if (!settings_.primaryKeyColumn.empty()) id = row.getValue(settings_.primaryKeyColumn);
    centers_.push_back(center{time, std::move(id)});
    ++opened_;
  }
}

void aggregating_logic::recordRow(DataSource&, const DateTime& time) {
  if (!history_.empty()) {
    entry& last = history_.back();
    if (secondsBetween(last.time, time) == 0) {
      if (last.count < std::numeric_limits<std::int32_t>::max()) ++last.count;
      ++last.total;
      return;
    }
    if (time < last.time) throwNotSorted();
  }
  const std::int64_t before = history_.empty() ? 0 : history_.back().total;
  history_.push_back(entry{time, 1, before + 1});
}

void aggregating_logic::completeCenter(const center& c) {
  // Entry times increase, so the entries inside the window are one run of the history.
  const auto first = std::partition_point(history_.begin(), history_.end(), [&](const entry& e) {
    return secondsBetween(c.time, e.time) < -halfWindowSeconds_;
  });
  const auto end = std::partition_point(first, history_.end(), [&](const entry& e) {
    return secondsBetween(c.time, e.time) <= halfWindowSeconds_;
  });
  std::int64_t count = 0;
  if (first != end) count = std::prev(end)->total - first->total + first->count;
  handler_.centerComplete(
      c.id, static_cast<std::int32_t>(std::min<std::int64_t>(
                count, std::numeric_limits<std::int32_t>::max())));

  const DateTime limit = trimLimit(c.time);
  while (!history_.empty() && history_.front().time < limit) history_.pop_front();
}

void aggregating_distincts_logic::recordRow(DataSource& row, const DateTime& time) {
  Variant value = row.getValue(*settings_.distinctColumn);
  if (!history_.empty()) {
    entry& last = history_.back();
    if (secondsBetween(last.time, time) == 0 &&
        varCmp(value, last.value, LOCALE_USER_DEFAULT, NORM_IGNORECASE) == VARCMP_EQ) {
      if (last.count < std::numeric_limits<std::int32_t>::max()) ++last.count;
      return;
    }
    if (time < last.time) throwNotSorted();
  }
  history_.push_back(entry{time, std::move(value), 1});
}

void aggregating_distincts_logic::completeCenter(const center& c) {
  const DateTime limit = trimLimit(c.time);
  while (!history_.empty() && history_.front().time < limit) history_.pop_front();

  const auto first = std::partition_point(history_.begin(), history_.end(), [&](const entry& e) {
    return secondsBetween(c.time, e.time) < -halfWindowSeconds_;
  });
  // The window's distinct values, ordered as a set of them would hold them (the first of equal
  // ones kept), found among pointers to the entries: a centre per row, and copying each value
  // of its window (a text each) cost more than the rest of the search.
  std::vector<const Variant*>& inside = windowValues_;
  inside.clear();
  for (auto e = first; e != history_.end() && inWindow(c.time, e->time); ++e) inside.push_back(&e->value);
  const variant_compare less;
  std::stable_sort(inside.begin(), inside.end(), [&](const Variant* a, const Variant* b) { return less(*a, *b); });
  const auto distinctEnd = std::unique(inside.begin(), inside.end(),
                                       [&](const Variant* a, const Variant* b) { return !less(*a, *b); });
  inside.erase(distinctEnd, inside.end());
  if (handler_.hasCenterCompleteEx()) {
    std::vector<Variant> values;
    values.reserve(inside.size());
    for (const Variant* value : inside) values.push_back(*value);
    handler_.centerCompleteEx(c.id, variantArrayOf(values));
  } else {
    handler_.centerComplete(c.id, static_cast<std::int32_t>(inside.size()));
  }
}

}  // namespace orvane
