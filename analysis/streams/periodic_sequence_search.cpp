#include "analysis/streams/periodic_sequence_search.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "analysis/engine/parallel_for.h"
#include "analysis/streams/interval_recognizer.h"
#include "analysis/streams/interval_sort.h"
#include "analysis/streams/interval_table_source.h"
#include "analysis/streams/one_sequence_per_event.h"

namespace orvane {

namespace {

constexpr double kSecondsPerDay = 86400.0;

// How long the calling thread waits for a search before it asks for the periods searched.
constexpr auto kAskEvery = std::chrono::milliseconds(5);
// Groups on their way (read and not yet reported) per searching thread.
constexpr std::size_t kGroupsAheadPerThread = 2;
// While the groups read and not yet searched hold more intervals than this (12 bytes each),
// the reading waits: a few dense groups must not each bring their table at once.
constexpr std::size_t kIntervalsAheadBudget = 4'000'000;

// Collects the sequences of one period that are long enough to report, with that period.
class period_sequence_collector final : public interval_recognizer::callback {
 public:
  period_sequence_collector(std::int32_t shortestLength, std::vector<found_sequence>& found)
      : shortestLength_(shortestLength), found_(found) {}

  void setPeriod(double seconds) { period_ = seconds; }

  bool on_sequence(const std::vector<std::int32_t>& recordIds) override {
    if (static_cast<std::int64_t>(recordIds.size()) < shortestLength_) return false;
    found_.push_back(found_sequence{recordIds, period_});
    return true;
  }

 private:
  std::int32_t shortestLength_;
  std::vector<found_sequence>& found_;
  double period_ = 0.0;
};

std::vector<Variant> groupingValues(DataSource& source, const std::vector<std::wstring>& columns) {
  std::vector<Variant> values;
  values.reserve(columns.size());
  for (const auto& column : columns) values.push_back(source.getValue(column));
  return values;
}

// One group on its way: read (its intervals), searched (its sequences), reported.
struct group_search {
  // The intervals as collected; laid out by Distance by the search.
  std::vector<std::vector<IntervalInfo>> collected;
  std::size_t intervals = 0;
  // A row of the group that could not be read, or a table that grew past its limit: the search
  // ends with it once the groups before it are reported. Or the search's own failure.
  std::exception_ptr failure;
  std::vector<found_sequence> sequences;
  bool searched = false;
};

// What the searching threads know of a stop. The run's stop can be asked on the calling thread
// only (a script's run answers there), so a search counts the periods it walks, the calling
// thread asks once for each (as often as a search on one thread asks), and a stop it hears ends
// every search at its next period.
struct stop_signals {
  std::atomic<std::int64_t> periodsToAsk{0};
  std::atomic<bool> heard{false};
  // A failure (of the reading or of the dumper) ends the searches at their next period, so that
  // it is told without waiting for them.
  std::atomic<bool> cancelled{false};
};

// Lays the group's intervals out by length and walks each period; a group whose search a stop
// or a failure ended keeps no sequences (the reporting hears of the stop itself). Runs on any
// thread: it touches the group alone.
void searchGroup(group_search& group, const PeriodicSequenceSettings& settings, stop_signals& stop) {
  std::vector<IntervalInfo> table;
  appendSortedByDistance(group.collected, table);
  group.collected = {};
  IntervalTableSource intervals(std::move(table));
  interval_recognizer recognizer(L"firstID", L"SecondID", L"Distance", settings.shortestSequenceLength);
  period_sequence_collector collector(settings.shortestSequenceLength, group.sequences);
  const auto takePeriod = [&] {
    if (!intervals.atEof()) collector.setPeriod(intervals.row().Distance);
  };
  takePeriod();
  while (recognizer.step(intervals, collector)) {
    stop.periodsToAsk.fetch_add(1, std::memory_order_relaxed);
    if (stop.heard.load(std::memory_order_relaxed) || stop.cancelled.load(std::memory_order_relaxed)) {
      group.sequences.clear();
      return;
    }
    takePeriod();
  }
  if (settings.oneSequencePerEvent) group.sequences = oneSequencePerEvent(std::move(group.sequences));
}

// The groups read and not yet reported, in a ring of `window` places, and the threads that
// search them. The calling thread reads and reports, in the order of the groups; the searching
// threads take the groups read, in that order, and search them. A calling thread that has to
// wait for a group searches one itself when any is waiting, else asks for the periods searched
// meanwhile whether to stop (stop_signals).
class group_pipeline {
 public:
  group_pipeline(const PeriodicSequenceSettings& settings, const INotificator* notificator, unsigned threads,
                 std::size_t window)
      : settings_(settings), notificator_(notificator), places_(window) {
    try {
      for (unsigned t = 0; t < threads; ++t) searchers_.emplace_back([this] { serve(); });
    } catch (const std::system_error&) {
      // The system gave fewer threads: those started search, and the calling thread helps.
    }
  }
  ~group_pipeline() {
    stop_.cancelled.store(true);
    {
      std::lock_guard lock(mutex_);
      quitting_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : searchers_) t.join();
  }
  group_pipeline(const group_pipeline&) = delete;
  group_pipeline& operator=(const group_pipeline&) = delete;

  // The place of the next group to read, once the groups read and not yet searched hold no
  // more than the budget of intervals (a group alone may hold more); null when a stop was heard
  // meanwhile. Call only while the ring has a free place (see nextToReport).
  group_search* placeForNext() {
    std::unique_lock lock(mutex_);
    while (read_ > searched_ && waitingIntervals_ > kIntervalsAheadBudget) {
      if (!waitOrHelp(lock)) return nullptr;
    }
    group_search& group = places_[read_ % places_.size()];
    group = group_search{};
    return &group;
  }
  // The group at placeForNext is read: the searching threads may take it.
  void readDone() {
    {
      std::lock_guard lock(mutex_);
      waitingIntervals_ += places_[read_ % places_.size()].intervals;
      ++read_;
    }
    changed_.notify_all();
  }
  // The oldest group not yet reported, once it is searched: waited for when `wait` or when the
  // ring is full, else null at once when it is not searched yet (or none is read). Null too when
  // a stop was heard meanwhile (heard tells).
  group_search* nextToReport(bool wait) {
    std::unique_lock lock(mutex_);
    if (reported_ == read_) return nullptr;
    group_search& group = places_[reported_ % places_.size()];
    wait = wait || read_ - reported_ == places_.size();
    while (!group.searched) {
      if (!wait || !waitOrHelp(lock)) return nullptr;
    }
    return &group;
  }
  // Asks once for each period searched since the last time whether to stop; false once a stop
  // is heard. On the calling thread.
  bool askForPeriodsSearched() {
    if (stop_.heard.load()) return false;
    if (stop_.periodsToAsk.load(std::memory_order_relaxed) == 0) return true;  // before every row
    for (std::int64_t n = stop_.periodsToAsk.exchange(0); n > 0; --n) {
      if (isAborted(notificator_)) return stopHeard();
    }
    return true;
  }
  // Asks once whether to stop, as before a row or a group's report; false once a stop is heard.
  bool askOnce() { return stop_.heard.load() ? false : isAborted(notificator_) ? stopHeard() : true; }
  bool heard() const { return stop_.heard.load(); }
  void reportDone() {
    {
      std::lock_guard lock(mutex_);
      places_[reported_ % places_.size()] = group_search{};
      ++reported_;
    }
    changed_.notify_all();
  }

 private:
  // Searches the next group read, if any, with the lock released.
  bool searchOne(std::unique_lock<std::mutex>& lock) {
    if (taken_ == read_) return false;
    group_search& group = places_[taken_ % places_.size()];
    ++taken_;
    const std::size_t held = group.intervals;
    lock.unlock();
    try {
      if (!group.failure) searchGroup(group, settings_, stop_);
    } catch (...) {
      group.failure = std::current_exception();
    }
    lock.lock();
    waitingIntervals_ -= held;
    group.searched = true;
    ++searched_;
    changed_.notify_all();
    return true;
  }
  // Searches a group waiting for it, or waits a little for one to be searched and asks for the
  // periods searched meanwhile; false once a stop is heard.
  bool waitOrHelp(std::unique_lock<std::mutex>& lock) {
    if (!searchOne(lock)) changed_.wait_for(lock, kAskEvery);
    lock.unlock();
    const bool goOn = askForPeriodsSearched();
    lock.lock();
    return goOn;
  }
  bool stopHeard() {
    stop_.heard.store(true);
    return false;
  }
  void serve() {
    std::unique_lock lock(mutex_);
    while (!quitting_) {
      if (!searchOne(lock)) changed_.wait(lock);
    }
  }

  const PeriodicSequenceSettings& settings_;
  const INotificator* notificator_;
  std::vector<group_search> places_;
  std::vector<std::thread> searchers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool quitting_ = false;
  stop_signals stop_;
  // Groups counted from the first: read, taken by a searcher, searched, reported.
  std::size_t read_ = 0;
  std::size_t taken_ = 0;
  std::size_t searched_ = 0;
  std::size_t reported_ = 0;
  std::size_t waitingIntervals_ = 0;  // held by groups read and not yet searched
};

// Reads one group's rows into its table of intervals: false when a stop was heard before a row.
bool readGroup(DataSource& source, const PeriodicSequenceSettings& settings, group_pipeline& pipeline,
               group_search& group, PeriodicSearchResult& result) {
  try {
    memory_interval_grouper_callback sink(kSecondsPerDay, settings.maxIntervalsPerGroup);
    interval_grouper grouper(settings.recordIdColumn, settings.timestampColumn,
                             settings.longestSeconds / kSecondsPerDay, settings.shortestSeconds / kSecondsPerDay,
                             sink);
    const std::vector<Variant> key = groupingValues(source, settings.groupingColumns);
    while (!source.atEof()) {
      if (!pipeline.askForPeriodsSearched() || !pipeline.askOnce()) return false;
      if (groupingValues(source, settings.groupingColumns) != key) break;
      grouper.take_row(source);
      ++result.rows;
      source.moveNext(false);
    }
    ++result.groups;
    group.collected = sink.takeCollected();
    for (const auto& piece : group.collected) group.intervals += piece.size();
  } catch (...) {
    group.failure = std::current_exception();
    group.collected = {};
    group.intervals = 0;
  }
  return true;
}

}  // namespace

PeriodicSearchResult findPeriodicSequences(DataSource& source,
                                           const PeriodicSequenceSettings& settings,
                                           PeriodicSequenceDumper& dumper,
                                           const INotificator* notificator) {
  PeriodicSearchResult result;
  const unsigned threads = settings.threads != 0 ? settings.threads : parallelThreadCount();
  // With one thread each group is read, searched and reported before the next is read.
  group_pipeline pipeline(settings, notificator, threads - 1, threads <= 1 ? 1 : kGroupsAheadPerThread * threads);
  // A stop asked meanwhile ends the search before a group, as it ends the reading before a row.
  const auto report = [&](group_search& group) {
    if (group.failure) std::rethrow_exception(group.failure);
    if (!pipeline.askForPeriodsSearched() || !pipeline.askOnce()) return false;
    for (const found_sequence& sequence : group.sequences) {
      ++result.sequences;
      dumper.dumpSequence(sequence.recordIds, sequence.periodSeconds);
    }
    if (!group.sequences.empty()) dumper.groupDone();
    pipeline.reportDone();
    return true;
  };

  // Reports the groups searched, in their order; with `all`, every group read.
  const auto reportSearched = [&](bool all) {
    while (group_search* group = pipeline.nextToReport(all)) {
      if (!report(*group)) return false;
    }
    return !pipeline.heard();
  };
  bool failed = false;
  while (!source.atEof() && !failed) {
    if (!reportSearched(false)) {
      result.stopped = true;
      return result;
    }
    group_search* place = pipeline.placeForNext();
    if (place == nullptr || !readGroup(source, settings, pipeline, *place, result)) {
      result.stopped = true;
      return result;
    }
    failed = place->failure != nullptr;
    pipeline.readDone();
  }
  if (!reportSearched(true) || !pipeline.askForPeriodsSearched()) result.stopped = true;
  return result;
}

}  // namespace orvane
