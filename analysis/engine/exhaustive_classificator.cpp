/*
 * Collects classified events, always passing each one on to the base collection first. It then
 * keeps at most limit_ of them in a multimap ordered by the comparer. add filters by membership
 * range and, once the map is full, rejects events ordered after the last kept one. It merges
 * events identical cell by cell through isDuplicate and re-codes their cells in statistics_, so
 * that decodeKept can read them back. transferTo replays the kept events, in order, into another
 * collection, with each duplicate count as a raw column.
 */
#include "analysis/engine/exhaustive_classificator.h"

#include <algorithm>

#include "analysis/base/model_columns.h"
#include "analysis/base/notificator.h"
#include "analysis/base/variant_compare.h"
#include "analysis/datasource/field_descriptors.h"
#include "analysis/engine/compiled_event.h"
#include "analysis/engine/event_accessor.h"
#include "analysis/engine/raw_column_set.h"
#include "platform/oleaut/conversion.h"

namespace orvane {
namespace {

// A kept value decoded through the collector's statistics, as EventAccessor decodes.
Variant decodeKept(const ColumnStatistics& column, float v) {
  // Discrete cells hold a dictionary code. Integer-kind cells become 32-bit integers only inside
  // the int32 range: 3.0f gives Variant(3), while 3e9f stays a float.
  const ColumnDefinition& d = *column.column;
  if (d.isDiscrete()) return column.dictionary.valueAt(static_cast<std::int32_t>(v));
  if ((d.type & MiningDataType::kKindMask) == MiningDataType::kIntegerKind && v >= -2147483648.0f &&
      v < 2147483648.0f)
    return Variant(static_cast<std::int32_t>(v));
  return Variant(v);
}

}  // namespace

ExhaustiveClassificator::ExhaustiveClassificator(std::int32_t limit, const ModelColumns& columns,
                                                 const EventComparerImpl& comparer,
                                                 const StandardTopmostNames& names,
                                                 const INotificator* cancel, std::vector<Range> ranges)
    : ClassifiedEventCollection(names), limit_(limit), columns_(&columns), kept_(Order{&comparer}),
      ranges_(std::move(ranges)), statistics_(columns), cancel_(cancel) {}

std::vector<const CachedEvent*> ExhaustiveClassificator::keptEvents() const {
  std::vector<const CachedEvent*> out;
  for (const auto& [m, e] : kept_) out.push_back(e.get());
  return out;
}

// Scans every kept event with the same row count, comparing cells in row-major order and stopping
// at the first mismatch. A match raises that kept event's count, and the caller then drops the new
// event.
bool ExhaustiveClassificator::isDuplicate(const EventAccessor& event) {
  const std::int32_t rows = event.rowCount();
  const std::size_t width = columns_->size();
  for (auto& [m, kept] : kept_) {
    if (kept->rowCount != rows) continue;
    bool same = true;
    for (std::int32_t r = 0; r < rows && same; ++r)
      for (std::size_t c = 0; c < width && same; ++c)
        same = variantEquivalent(event.value(r, static_cast<std::int32_t>(c)),
                                 decodeKept(statistics_[c], kept->values[static_cast<std::size_t>(r) * width + c]));
    if (same) {
      ++kept->duplicates;
      return true;
    }
  }
  return false;
}

// Precondition: kept_ is not empty. highest_ takes the key of the new last entry; lowest_ is left
// as it was unless nothing remains, in which case both return to 0.
void ExhaustiveClassificator::removeLast() {
  kept_.erase(std::prev(kept_.end()));
  if (kept_.empty()) {
    lowest_ = highest_ = 0.0f;
  } else {
    highest_ = std::prev(kept_.end())->first;
  }
}

void ExhaustiveClassificator::add(const EventAccessor& event, float membership,
                                  const TopmostResult* verdict, float chartX, float chartY,
                                  float chartZ, float polarX, float polarY, float polarZ,
                                  const float* impacts) {
  // The base collection sees every event, including those filtered out or merged below.
  ClassifiedEventCollection::add(event, membership, verdict, chartX, chartY, chartZ, polarX, polarY,
                                 polarZ, impacts);
  // With ranges {(0.1, 0.3)}, membership 0.5 lies in no range, so the event is not kept.
  if (!ranges_.empty() &&
      std::none_of(ranges_.begin(), ranges_.end(),
                   [&](const Range& r) { return r.first <= membership && membership <= r.second; }))
    return;

  const Order& before = kept_.key_comp();
  // A limit of zero or below never counts as full.
  const bool full = limit_ > 0 && kept_.size() >= static_cast<std::size_t>(limit_);
  // Compared with the order itself, not with zero tests on the bounds: when every kept
  // membership is 0 a typical event must still not get in.
  const bool beforeAll = full && before(membership, kept_.begin()->first);
  // An event ordered equal to the last kept one is not rejected here; it goes on and displaces
  // that last one.
  if (full && !beforeAll && before(std::prev(kept_.end())->first, membership)) return;
  if (!beforeAll && isDuplicate(event)) return;
  // The removal comes after the duplicate search, so a duplicate of the last kept event is counted
  // rather than replacing it.
  if (full) removeLast();

  auto cached = std::make_shared<CachedEvent>();
  cached->membership = membership;
  const CompiledEvent& e = event.event();
  const std::int32_t rows = e.rowCount();
  const std::size_t width = columns_->size();
  cached->rowCount = rows;
  cached->values.resize(static_cast<std::size_t>(rows) * width);
  cached->compiledValues.resize(static_cast<std::size_t>(rows) * width);
  for (std::int32_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < width; ++c) {
      const std::size_t at = static_cast<std::size_t>(r) * width + c;
      // Read through the accessor first: it refuses a cell the event does not have.
      const Variant value = event.value(r, static_cast<std::int32_t>(c));
      cached->compiledValues[at] = e.compiledValues(r)[c];
      if ((*columns_)[c].isDiscrete()) {
        // Discrete cells store the code that the collector's own dictionary gives the value. Other
        // cells store a float, with empty or null stored as 0.
        cached->values[at] = indexAsValue(statistics_[c].dictionary.add(value));
      } else {
        const Variant& v = value.deref();
        cached->values[at] = v.isEmptyOrNull() ? 0.0f : static_cast<float>(toDouble(v));
      }
    }
  }
  if (verdict != nullptr) cached->verdictCopy = *verdict;
  // verdict() returns this marker when it is set, otherwise the copy taken above.
  cached->verdictMarker = verdictMarker(verdict);
  cached->chartX = chartX, cached->chartY = chartY, cached->chartZ = chartZ;
  cached->polarX = polarX, cached->polarY = polarY, cached->polarZ = polarZ;
  if (impacts != nullptr) {
    cached->impacts = std::make_unique<float[]>(width);
    std::copy(impacts, impacts + width, cached->impacts.get());
  }

  // lowest_ and highest_ are the numeric minimum and maximum of the memberships, regardless of the
  // comparer's order.
  if (kept_.empty()) {
    lowest_ = highest_ = membership;
  } else {
    lowest_ = std::min(lowest_, membership);
    highest_ = std::max(highest_, membership);
  }
  kept_.emplace(membership, std::move(cached));
}

std::int32_t ExhaustiveClassificator::transferTo(ClassifiedEventCollection& target,
                                                 const std::wstring& countColumnName) {
  // One long column under the given name; every row of a replayed event carries that event's
  // duplicate count there.
  RawColumnSet counts({countColumnName}, {FieldType::forLong()});
  const auto width = static_cast<std::int32_t>(columns_->size());
  for (const auto& [m, kept] : kept_) {
    // Checked before each event, so after a stop the events already added stay in target.
    if (isAborted(cancel_)) return -1;
    const std::vector<double> raw(static_cast<std::size_t>(kept->rowCount), static_cast<double>(kept->duplicates));
    // Rebuilt over the cached arrays, whose codes are read through statistics_ rather than the
    // batch statistics the event arrived with.
    const CompiledEvent e(kept->rowCount, width, 1, kept->values.data(), kept->compiledValues.data(), raw.data());
    target.add(EventAccessor(e, statistics_, &counts), kept->membership, kept->verdict(), kept->chartX,
               kept->chartY, kept->chartZ, kept->polarX, kept->polarY, kept->polarZ, kept->impacts.get());
  }
  return static_cast<std::int32_t>(kept_.size());
}

}  // namespace orvane
