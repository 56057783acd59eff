// ExhaustiveClassificator: a ClassifiedEventCollection that keeps only the first N classified
// events in the order of an EventComparerImpl (by default the N least typical), merges events
// identical cell by cell into one with a duplicate count, and at the end hands the kept events
// on to the real store with the count as an extra raw column.
//
// Once N events are kept, an event that the order puts after the last kept one is rejected: a
// more typical event never displaces a less typical one (whatever the memberships kept, zeros
// included). An event that stands before every kept one is admitted without a duplicate
// search, displacing the last.
//
// The values of kept events are re-coded in the collector's own statistics, so they stay
// readable after the classifier's batch statistics are gone.
//
// Borrowed: the model columns, the comparer and the notificator must outlive the collector.
// Thread rule: one thread at a time (the worker thread of a run).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/engine/classified_event_collection.h"
#include "analysis/engine/event_comparer.h"
#include "analysis/engine/model_statistics.h"

namespace orvane {

class INotificator;
class ModelColumns;

struct CachedEvent {
  virtual ~CachedEvent() = default;
  // The marker the event arrived with, else the copy of its explained verdict.
  const TopmostResult* verdict() const noexcept { return verdictMarker != nullptr ? verdictMarker : &verdictCopy; }

  float membership = 0.0f;
  std::int32_t rowCount = 0;
  std::vector<float> values;          // rows x model columns, re-coded in the collector's statistics
  std::vector<float> compiledValues;  // rows x model columns, as received
  TopmostResult verdictCopy;
  std::int32_t duplicates = 1;
  const TopmostResult* verdictMarker = nullptr;
  EventCoordinates coordinates;
  std::unique_ptr<float[]> impacts;  // one per model column, or null
};

class ExhaustiveClassificator final : public ClassifiedEventCollection {
 public:
  using Range = std::pair<float, float>;

  // limit <= 0 keeps every accepted event. ranges: accepted memberships low <= m <= high (any
  // range); empty accepts every membership.
  ExhaustiveClassificator(std::int32_t limit, const ModelColumns& columns, const EventComparerImpl& comparer,
                          const StandardTopmostNames& names, const INotificator* cancel,
                          std::vector<Range> ranges);

  void add(const EventAccessor& event, float membership, const TopmostResult* verdict,
           const EventCoordinates& coordinates, const float* impacts) override;

  // Hands every kept event, in order, to target with its duplicate count in a raw column of
  // the given name (a 32-bit integer on every row). Returns the number of kept events, or -1
  // when stopped (the events handed on so far stay in the target).
  std::int32_t transferTo(ClassifiedEventCollection& target, const std::wstring& countColumnName);

  std::size_t keptCount() const noexcept { return kept_.size(); }
  // The least and the greatest membership kept; both 0 when nothing is kept.
  float lowest() const noexcept { return lowest_; }
  float highest() const noexcept { return highest_; }
  // The kept events in order.
  std::vector<const CachedEvent*> keptEvents() const;

 private:
  struct Order {
    const EventComparerImpl* comparer;
    bool operator()(float a, float b) const { return (*comparer)(a, b); }
  };
  bool isDuplicate(const EventAccessor& event);
  void removeLast();

  std::int32_t limit_;
  const ModelColumns* columns_;
  // Equal keys stay in arrival order (a multimap inserts after its equals).
  std::multimap<float, std::shared_ptr<CachedEvent>, Order> kept_;
  float lowest_ = 0.0f;
  float highest_ = 0.0f;
  std::vector<Range> ranges_;
  ModelStatistics statistics_;
  const INotificator* cancel_;
};

}  // namespace orvane
