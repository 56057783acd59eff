/*
 * Builds the engine from its pieces and moves each row through them. makeLogic checks the interval
 * and picks the distinct logic when a distinct column is set, else the plain one. For each row,
 * sql_groupby_grouper reads the grouping values and compares them with the current key. On a
 * change it ends the old group and begins the new one, then adds the row. AggregationEngine builds
 * its settings, then the logic that refers to them, then the grouper that drives the logic, in
 * that order.
 */
#include "analysis/streams/aggregation_engine.h"

#include <algorithm>
#include <stdexcept>

#include "analysis/base/variant_compare.h"
#include "analysis/streams/aggregating_logic.h"
#include "platform/oleaut/safe_array.h"

namespace orvane {

// An empty vector gives an array of no elements, which is the key when there are no grouping
// columns.
Variant variantArrayOf(const std::vector<Variant>& values) {
  SafeArray array = SafeArray::vector(static_cast<std::int64_t>(values.size()));
  std::copy(values.begin(), values.end(), array.data().begin());
  return Variant::fromArray(std::move(array));
}

sql_groupby_grouper::sql_groupby_grouper(std::vector<std::wstring> groupingColumns,
                                         grouping_logic& logic)
    : groupingColumns_(std::move(groupingColumns)), logic_(logic) {}

// values and key_ both come from groupingColumns_, so they have the same length.
bool sql_groupby_grouper::sameKey(const std::vector<Variant>& values) const {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!variantEquivalent(values[i], key_[i])) return false;
  }
  return true;
}

bool sql_groupby_grouper::process(DataSource& row) {
  std::vector<Variant> values;
  values.reserve(groupingColumns_.size());
  for (const auto& column : groupingColumns_) values.push_back(row.getValue(column));

  bool ok = true;
  if (!hasGroup_) {
    key_ = std::move(values);
    hasGroup_ = true;
    // A refused groupInitiated still stores the key and sets hasGroup_, so a later row with the
    // same values joins the group without another begin.
    ok = logic_.beginGroup(variantArrayOf(key_));
  } else if (!sameKey(values)) {
    // A refused groupComplete keeps the old key, so the next row of another key ends the old
    // group again and a row of the old key still joins it.
    ok = logic_.endGroup(variantArrayOf(key_));
    if (ok) {
      key_ = std::move(values);
      ok = logic_.beginGroup(variantArrayOf(key_));
    }
  }
  if (ok) logic_.addRow(row);
  return ok;
}

bool sql_groupby_grouper::endOfData() { return logic_.endGroup(variantArrayOf(key_)); }

namespace {

std::unique_ptr<grouping_logic> makeLogic(const AggregationSettings& settings,
                                          AggregationHandler& handler) {
  // With 1, integer division would give a half window of 0 seconds.
  if (settings.intervalSeconds < 2) {
    throw std::invalid_argument("The time interval of an aggregation must be at least 2 seconds");
  }
  if (settings.distinctColumn) return std::make_unique<aggregating_distincts_logic>(settings, handler);
  return std::make_unique<aggregating_logic>(settings, handler);
}

}  // namespace

// settings_ must be built before makeLogic, because the logic keeps a reference to it; member
// declaration order makes this so.
AggregationEngine::AggregationEngine(AggregationSettings settings, AggregationHandler& handler)
    : settings_(std::move(settings)),
      logic_(makeLogic(settings_, handler)),
      grouper_(settings_.groupingColumns, *logic_) {}

AggregationEngine::~AggregationEngine() = default;

bool AggregationEngine::processRow(DataSource& row) { return grouper_.process(row); }
bool AggregationEngine::endOfData() { return grouper_.endOfData(); }

bool AggregationEngine::isDistinct() const noexcept { return settings_.distinctColumn.has_value(); }
std::size_t AggregationEngine::openCenters() const noexcept { return logic_->openCenters(); }
std::size_t AggregationEngine::historySize() const noexcept { return logic_->historySize(); }
std::int64_t AggregationEngine::centersOpened() const noexcept { return logic_->centersOpened(); }

}  // namespace orvane
