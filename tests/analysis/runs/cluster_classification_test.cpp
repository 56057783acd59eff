// Classifying one cluster's events with its trained model, in batches or by exhaustive search.
#include "analysis/runs/cluster_classification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <stdexcept>

#include "analysis/engine/event_accessor.h"
#include "analysis/runs/distinct_events_summary.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "platform/oleaut/utf8.h"
#include "tests/analysis/store/results_database_query.h"
#include "platform/oleaut/conversion.h"
#include "tests/analysis/runs/classified_cluster_fixture.h"
#include "tests/analysis/runs/training_fixture.h"

namespace orvane {
namespace {

using testing::TrainingFolder;
using testing::trafficSource;
using testing::trainingSettings;

// Normal rows take ids 0 to normal - 1, so ids from 100000 up mark the planted rows whenever a
// test looks at the stored "id".
constexpr int kPlanted = 5;
constexpr std::int32_t kFirstPlantedId = 100000;

// Web, secure web and name-lookup events whose sizes repeat every 21 events (so equal events
// exist), then `planted` events unlike any of them. "id" numbers every row.
std::unique_ptr<DataSource> eventsWithPlanted(int normal, int planted) {
  // Row i takes protocol and port from i % 3 and bytes from i % 3 and i % 7, so the rows repeat
  // every 21. For example, i = 0 and i = 21 are both tcp, 80, 500.0 bytes. Without "id", 300
  // normal rows hold 21 distinct events.
  static const wchar_t* const protocols[] = {L"tcp", L"tcp", L"udp"};
  static const std::int32_t ports[] = {80, 443, 53};
  VariantRowSet rows;
  for (int i = 0; i < normal; ++i)
    rows.insert({Variant(std::int32_t{i}), Variant(protocols[i % 3]), Variant(ports[i % 3]),
                 Variant(500.0 + 300.0 * (i % 3) + 10.0 * (i % 7))});
  // Each planted row has its own port (7 + i) and its own size (90000 + 1000 * i), so no two are
  // alike and none matches a normal row.
  for (int i = 0; i < planted; ++i)
    rows.insert({Variant(kFirstPlantedId + i), Variant(L"icmp"), Variant(std::int32_t{7 + i}),
                 Variant(90000.0 + 1000.0 * i)});
  const FieldDescriptors fields{{L"id", FieldType::forLong()},
                                {L"proto", FieldType::forText()},
                                {L"port", FieldType::forLong()},
                                {L"bytes", FieldType::forDouble()}};
  return std::make_unique<STLBasedDataSource>(std::move(rows), fields);
}

// Passes a source through and counts the rows the run moved to.
class CountingSource final : public DataSource {
 public:
  explicit CountingSource(std::unique_ptr<DataSource> inner) : inner_(std::move(inner)) {}
  FieldDescriptors& fieldDescriptors(FieldDescriptors& out) const override { return inner_->fieldDescriptors(out); }
  bool atEof() const override { return inner_->atEof(); }
  // Each call is counted, including the first and the one that finds the end. Reading n rows to
  // the end therefore takes n + 1 moves.
  bool moveNext(bool first) override {
    ++moves;
    return inner_->moveNext(first);
  }
  std::int32_t fieldCount() const override { return inner_->fieldCount(); }
  std::wstring fieldName(std::int32_t i) const override { return inner_->fieldName(i); }
  Variant getValue(const std::wstring& name) override { return inner_->getValue(name); }
  Variant getValueAt(std::int32_t i) override { return inner_->getValueAt(i); }
  Variant getRows(std::int32_t count) override { return inner_->getRows(count); }
  void close() override { inner_->close(); }

  int moves = 0;

 private:
  std::unique_ptr<DataSource> inner_;
};

// Keeps what the store would write: the membership and the raw columns of each event.
struct RecordingStore final : ClassifiedEventCollection {
  struct Row {
    float membership;
    std::map<std::wstring, Variant> raw;
  };
  RecordingStore() : ClassifiedEventCollection(classificationVerdictNames()) {}
  // The base add runs first, since the tests read its count as store.count. Then the membership is
  // kept, together with the value of each raw column in row 0 of the event, by column name.
  void add(const EventAccessor& event, float membership, const TopmostResult* verdict,
           const EventCoordinates& coordinates, const float* impacts) override {
    ClassifiedEventCollection::add(event, membership, verdict, coordinates, impacts);
    Row row{membership, {}};
    if (const RawColumnSet* raw = event.rawColumns())
      for (std::int32_t j = 0; j < raw->size(); ++j) row.raw[raw->column(j).name] = event.rawValue(0, j);
    rows.push_back(std::move(row));
  }
  // finished counts every call, even when the call throws. This lets a test see that finish ran
  // exactly once on each way a run can end.
  void finish() override {
    ++finished;
    if (finishFails) throw std::runtime_error("The results could not be written");
  }
  std::vector<Row> rows;
  int finished = 0;
  bool finishFails = false;
};

// Every test starts from a model trained on 1500 traffic rows. The ASSERT ends the test when
// training fails, so no test classifies with an untrained result.
struct ClusterClassification : TrainingFolder {
  void SetUp() override {
    training.settings = trainingSettings(12);
    auto source = trafficSource(1500);
    auto cluster = openCluster();
    trained = trainCluster(*source, *cluster, training);
    ASSERT_EQ(trained.outcome, TrainingOutcome::Trained);
  }
  ClusterTrainingOptions training;
  // The trained statistics point into these columns.
  const ClusterSettings& settings = training.settings;
  TrainedCluster trained;
};

TEST_F(ClusterClassification, PlantedEventsRankAmongTheLowestMemberships) {
  CountingSource source(eventsWithPlanted(300, kPlanted));
  RecordingStore store;
  ClusterClassificationOptions options;
  options.batchEvents = 64;
  std::vector<std::int64_t> progress;
  options.progress = [&](std::int64_t total) { progress.push_back(total); };
  const auto result = classifyCluster(source, settings, &trained, store, options);

  EXPECT_FALSE(result.stopped);
  ASSERT_EQ(result.classified, 300 + kPlanted);
  ASSERT_EQ(store.rows.size(), 300u + kPlanted);
  // With 305 events in batches of 64, progress reports the running total after each batch: four
  // full batches (64 to 256), then 305 after the last batch of 49 events.
  EXPECT_EQ(progress, (std::vector<std::int64_t>{64, 128, 192, 256, 305}));
  std::sort(store.rows.begin(), store.rows.end(),
            [](const auto& a, const auto& b) { return a.membership < b.membership; });
  // After sorting by membership from low to high, the first five stored rows must all be planted.
  // The strict check on the next line keeps the fifth planted event apart from the lowest normal
  // one.
  for (int i = 0; i < kPlanted; ++i) EXPECT_GE(toInt32(store.rows[i].raw.at(L"id")), kFirstPlantedId) << "rank " << i;
  EXPECT_LT(store.rows[kPlanted - 1].membership, store.rows[kPlanted].membership);
}

TEST_F(ClusterClassification, BatchesStopAtTheMaximumAndReadNoFurther) {
  struct Case {
    int events;
    std::int32_t batch;
    std::int32_t maxEvents;
    std::int32_t classified;
  };
  // A maximum of 0 or -1 leaves the 200 events unlimited. 70 and 120 end inside a batch, and 100
  // ends at a batch edge. 30 events fall short of a maximum of 70. A batch of 500 still stops at
  // 70.
  for (const Case c : {Case{200, 50, 0, 200}, Case{200, 50, -1, 200}, Case{200, 50, 70, 70}, Case{200, 50, 100, 100},
                       Case{200, 50, 120, 120}, Case{30, 50, 70, 30}, Case{200, 500, 70, 70}}) {
    SCOPED_TRACE(::testing::Message() << c.events << " events, batch " << c.batch << ", max " << c.maxEvents);
    CountingSource source(eventsWithPlanted(c.events, 0));
    RecordingStore store;
    ClusterClassificationOptions options;
    options.batchEvents = c.batch;
    options.maxEvents = c.maxEvents;
    const auto result = classifyCluster(source, settings, &trained, store, options);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(result.classified, c.classified);
    EXPECT_EQ(store.count, c.classified);
    // At most one move past the last classified row: the run reads nothing beyond the maximum.
    EXPECT_LE(source.moves, c.classified + 1);
    // Every source column that the model leaves out is stored.
    ASSERT_FALSE(store.rows.empty());
    EXPECT_EQ(store.rows.front().raw.count(L"id"), 1u);
  }
}

TEST_F(ClusterClassification, ExhaustiveSearchKeepsTheLeastTypicalDistinctEventsWithTheirCounts) {
  struct Case {
    std::int32_t maxEvents;
    std::size_t kept;
  };
  // 300 events repeat 21 distinct ones; with the planted events 26 are distinct.
  for (const Case c : {Case{10, 10}, Case{26, 26}, Case{0, 26}, Case{1000, 26}}) {
    SCOPED_TRACE(c.maxEvents);
    CountingSource source(eventsWithPlanted(300, kPlanted));
    RecordingStore store;
    ClusterClassificationOptions options;
    options.exhaustiveSearch = true;
    options.batchEvents = 64;
    options.maxEvents = c.maxEvents;
    FieldDescriptors fields;
    source.fieldDescriptors(fields);
    // In exhaustive search the only raw column is the distinct-event counter. The source's "id" is
    // not among them, since one stored row stands for many events.
    const RawColumnSet columns = classificationStoreColumns(fields, settings.columns, options);
    ASSERT_EQ(columns.size(), 1);
    EXPECT_EQ(columns.column(0).name, kDistinctCounterColumn);

    const auto result = classifyCluster(source, settings, &trained, store, options);
    EXPECT_FALSE(result.stopped);
    // Here classified counts the distinct events kept, not the 305 rows read.
    EXPECT_EQ(result.classified, static_cast<std::int32_t>(c.kept));
    ASSERT_EQ(store.rows.size(), c.kept);
    std::int64_t counted = 0;
    for (const auto& row : store.rows) counted += toInt32(row.raw.at(kDistinctCounterColumn));
    EXPECT_TRUE(std::is_sorted(store.rows.begin(), store.rows.end(),
                               [](const auto& a, const auto& b) { return a.membership < b.membership; }));
    // With every distinct event kept, the counters add up to all 305 rows. With only 10 kept, they
    // add up to fewer than the 300 normal rows, and the least typical row has a count of 1.
    if (c.kept == 26) {
      EXPECT_EQ(counted, 300 + kPlanted);
    } else {
      // The planted events are each alone and among the least typical.
      EXPECT_LT(counted, 300);
      EXPECT_EQ(toInt32(store.rows.front().raw.at(kDistinctCounterColumn)), 1);
    }
  }
}

// When schemas follow, the fold into distinct events is left for later. The store gets "id" as its
// first raw column, and the maximum of 10 does not cut the 100 events.
TEST_F(ClusterClassification, ExhaustiveSearchBeforeSchemasStoresEveryEventWithTheSourceColumns) {
  CountingSource source(eventsWithPlanted(100, 0));
  RecordingStore store;
  ClusterClassificationOptions options;
  options.exhaustiveSearch = true;
  options.schemasFollow = true;
  options.maxEvents = 10;
  FieldDescriptors fields;
  source.fieldDescriptors(fields);
  EXPECT_EQ(classificationStoreColumns(fields, settings.columns, options).indexOf(L"id"), 0);
  EXPECT_EQ(classifyCluster(source, settings, &trained, store, options).classified, 100);
}

// With no trained model, every event is still classified and stored, but each gets -1 as its
// membership.
TEST_F(ClusterClassification, AnUntrainedClusterWithoutPrecedentsOrRulesRatesNothing) {
  CountingSource source(eventsWithPlanted(40, 0));
  RecordingStore store;
  const auto result = classifyCluster(source, settings, nullptr, store, ClusterClassificationOptions{});
  EXPECT_EQ(result.classified, 40);
  for (const auto& row : store.rows) EXPECT_EQ(row.membership, -1.0f);
}

TEST_F(ClusterClassification, AStopKeepsTheFinishedBatches) {
  // Allows the first batch through, then asks to stop.
  struct StopAfterFirstBatch final : INotificator {
    // isAborted is const, so the flag is mutable. It is atomic because the progress callback sets
    // it while the run reads it.
    bool isAborted() const override { return stopped.load(); }
    mutable std::atomic<bool> stopped{false};
  } stop;
  for (const bool exhaustive : {false, true}) {
    SCOPED_TRACE(exhaustive);
    // The same notificator serves both passes, so the flag is cleared before each one.
    stop.stopped = false;
    CountingSource source(eventsWithPlanted(200, 0));
    RecordingStore store;
    ClusterClassificationOptions options;
    options.exhaustiveSearch = exhaustive;
    options.batchEvents = 50;
    options.stop = &stop;
    options.progress = [&](std::int64_t) { stop.stopped = true; };
    const auto result = classifyCluster(source, settings, &trained, store, options);
    EXPECT_TRUE(result.stopped);
    // A stopped run reports 0 classified in both modes. A plain run has already stored its first
    // batch of 50. Exhaustive search has handed nothing to the store when it stops.
    EXPECT_EQ(result.classified, 0);
    EXPECT_EQ(store.count, exhaustive ? 0 : 50);
  }
}

// A store may write behind the run: whatever way a run ends, it ends with the store's finish(),
// and what that raises reaches the caller.
TEST_F(ClusterClassification, EveryRunEndsWithTheStoresFinishAndItsFailureReachesTheCaller) {
  struct StopNow final : INotificator {
    bool isAborted() const override { return true; }
  } stopNow;
  struct Case {
    const char* name;
    bool exhaustive;
    const INotificator* stop;
  };
  // Each case runs twice, once with finish succeeding and once with finish throwing. StopNow
  // aborts before the first batch, so finish must run even when nothing was classified.
  for (const Case& c : {Case{"plain", false, nullptr}, Case{"distinct events", true, nullptr},
                        Case{"stopped", false, &stopNow}, Case{"stopped, distinct events", true, &stopNow}}) {
    SCOPED_TRACE(c.name);
    for (const bool fails : {false, true}) {
      CountingSource source(eventsWithPlanted(100, 0));
      RecordingStore store;
      store.finishFails = fails;
      ClusterClassificationOptions options;
      options.exhaustiveSearch = c.exhaustive;
      options.maxEvents = 10;
      options.stop = c.stop;
      if (fails) {
        // The runtime_error thrown by finish must leave classifyCluster unchanged.
        EXPECT_THROW(classifyCluster(source, settings, &trained, store, options), std::runtime_error);
      } else {
        // Without a throw, the run reports stopped exactly when a notificator was given.
        EXPECT_EQ(classifyCluster(source, settings, &trained, store, options).stopped, c.stop != nullptr);
      }
      EXPECT_EQ(store.finished, 1);
    }
  }
}

// Every event of the source classified into a results database, as before schemas add theirs.
struct DistinctEventsSummary : ClusterClassification {
  // (Re)creates the database with every event.
  void fillDatabase() {
    auto source = eventsWithPlanted(300, kPlanted);
    ClusterClassificationOptions options;
    options.exhaustiveSearch = true;
    options.schemasFollow = true;
    ASSERT_EQ(testing::classifyIntoDatabase(*source, settings, trained, path, table, options).classified, 300 + kPlanted);
  }
  // The database is filled only after training succeeded. After a fatal failure, trained could not
  // classify.
  void SetUp() override {
    ClusterClassification::SetUp();
    if (!HasFatalFailure()) fillDatabase();
  }
  // The main table's rows in ascending membership, giving each row's membership, distinct-event
  // count and event id.
  std::vector<std::vector<Variant>> mainRows() const {
    return testing::queryResults(path, L"select * from [" + table + L"] order by membership",
                                 {L"membership", kDistinctCounterColumn, L"orvane_EventID"});
  }
  // The database sits in the test's own folder, and the table name keeps the dot of the model's
  // name.
  std::wstring path = fromUtf8((folder / "cluster-summary.mdb").string());
  std::wstring table = L"M_web.lookups";
};

TEST_F(DistinctEventsSummary, KeepsTheLeastTypicalDistinctEventsCountedAndIndexed) {
  struct Case {
    std::int32_t maxEvents;
    std::size_t rows;
  };
  // Each case refills the database first, because a summary rewrites the main table. A maximum of
  // 10 keeps 10 rows, and 0 keeps all 26 distinct events.
  for (const Case c : {Case{10, 10}, Case{0, 26}}) {
    SCOPED_TRACE(c.maxEvents);
    fillDatabase();
    ASSERT_TRUE(summarizeDistinctEvents(path, table, settings.columns, c.maxEvents, nullptr));
    const auto rows = mainRows();
    ASSERT_EQ(rows.size(), c.rows);
    std::int64_t counted = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      counted += toInt32(rows[i][1]);
      if (i > 0) {
        EXPECT_LE(toDouble(rows[i - 1][0]), toDouble(rows[i][0]));
      }
    }
    // Only when nothing is cut do the counts cover all 305 rows.
    if (c.maxEvents == 0) {
      EXPECT_EQ(counted, 300 + kPlanted);
    }
    // The planted events stand alone at the top.
    for (int i = 0; i < kPlanted; ++i) EXPECT_EQ(toInt32(rows[i][1]), 1);
    // The summary must leave exactly one index, named "idx_" followed by the table name.
    const auto indexes = testing::queryResults(
        path, L"select name from sqlite_master where type = 'index' and name = 'idx_" + table + L"'", {L"name"});
    EXPECT_EQ(indexes.size(), 1u);
    // The side tables keep every event.
    EXPECT_EQ(testing::queryResults(path, L"select * from [" + table + L"_Aspects]", {L"membership"}).size(),
              300u + kPlanted);
  }
}

// StopNow aborts at once, so the summary returns false. The main table still holds all 305
// unfolded rows.
TEST_F(DistinctEventsSummary, AStopLeavesTheMainTableAsItWas) {
  struct StopNow final : INotificator {
    bool isAborted() const override { return true; }
  } stop;
  ASSERT_FALSE(summarizeDistinctEvents(path, table, settings.columns, 10, &stop));
  EXPECT_EQ(testing::queryResults(path, L"select * from [" + table + L"]", {L"membership"}).size(), 300u + kPlanted);
  // No table whose name starts with "tmp" is left behind after the stop.
  EXPECT_TRUE(testing::queryResults(path, L"select name from sqlite_master where name like 'tmp%'", {L"name"}).empty());
}

}  // namespace
}  // namespace orvane
