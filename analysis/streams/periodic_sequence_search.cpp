#include "analysis/streams/periodic_sequence_search.h"

#include <algorithm>

#include "analysis/streams/interval_recognizer.h"
#include "analysis/streams/interval_table_source.h"
#include "platform/oleaut/conversion.h"

namespace orvane {

namespace {

constexpr double kSecondsPerDay = 86400.0;

// Carries the period of the step being run and drops sequences too short to report.
class period_sequence_filter final : public interval_recognizer::callback {
 public:
  period_sequence_filter(PeriodicSequenceDumper& dumper, std::int32_t shortestLength,
                         std::int64_t& reported)
      : dumper_(dumper), shortestLength_(shortestLength), reported_(reported) {}

  void setPeriod(double seconds) { period_ = seconds; }

  bool on_sequence(const std::vector<std::int32_t>& recordIds) override {
    if (static_cast<std::int64_t>(recordIds.size()) < shortestLength_) return false;
    ++reported_;
    return dumper_.dumpSequence(recordIds, period_);
  }

 private:
  PeriodicSequenceDumper& dumper_;
  std::int32_t shortestLength_;
  std::int64_t& reported_;
  double period_ = 0.0;
};

std::vector<Variant> groupingValues(DataSource& source, const std::vector<std::wstring>& columns) {
  std::vector<Variant> values;
  values.reserve(columns.size());
  for (const auto& column : columns) values.push_back(source.getValue(column));
  return values;
}

}  // namespace

PeriodicSearchResult findPeriodicSequences(DataSource& source,
                                           const PeriodicSequenceSettings& settings,
                                           PeriodicSequenceDumper& dumper,
                                           const INotificator* notificator) {
  PeriodicSearchResult result;
  while (!source.atEof()) {
    std::vector<IntervalInfo> table;
    memory_interval_grouper_callback sink(table, kSecondsPerDay, settings.maxIntervalsPerGroup);
    interval_grouper grouper(settings.recordIdColumn, settings.timestampColumn,
                             settings.longestSeconds / kSecondsPerDay,
                             settings.shortestSeconds / kSecondsPerDay, sink);

    const std::vector<Variant> key = groupingValues(source, settings.groupingColumns);
    while (!source.atEof()) {
      if (isAborted(notificator)) {
        result.stopped = true;
        return result;
      }
      if (groupingValues(source, settings.groupingColumns) != key) break;
      grouper.take_row(source);
      ++result.rows;
      source.moveNext(false);
    }
    ++result.groups;
    sink.commit();

    sortByDistance(table);
    IntervalTableSource intervals(std::move(table));
    interval_recognizer recognizer(L"firstID", L"SecondID", L"Distance",
                                   settings.shortestSequenceLength);
    period_sequence_filter filter(dumper, settings.shortestSequenceLength, result.sequences);
    const auto takePeriod = [&] {
      if (!intervals.atEof()) filter.setPeriod(toDouble(intervals.getValue(L"Distance")));
    };
    takePeriod();
    const std::int64_t reportedBefore = result.sequences;
    while (recognizer.step(intervals, filter)) {
      if (isAborted(notificator)) {
        result.stopped = true;
        return result;
      }
      takePeriod();
    }
    if (result.sequences > reportedBefore) dumper.groupDone();
  }
  return result;
}

}  // namespace orvane
