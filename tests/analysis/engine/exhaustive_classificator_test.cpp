/*
 * Checks that ExhaustiveClassificator keeps events in the order its comparer sets (here ascending
 * membership), up to a limit where 0 means none. It merges identical events into one with a
 * duplicate count and drops memberships outside its ranges while still counting them. It hands
 * what it keeps on to a ClassifiedEventCollection, decoding through its own statistics and adding
 * a raw column of counts named by transferTo's argument. The fixture's add() compiles a one-row
 * host/port event against batch and passes membership, verdict, coordinates and impacts derived
 * from m.
 */
#include "analysis/engine/exhaustive_classificator.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "analysis/base/model_columns.h"
#include "analysis/base/notificator.h"
#include "analysis/engine/compiled_event.h"
#include "analysis/engine/event_accessor.h"
#include "analysis/engine/raw_column_set.h"
#include "classification_fixtures.h"

namespace orvane {
namespace {

using testing::RecordingCollection;

// Model columns host (discrete text) and port (continuous integer). Events are single rows
// compiled with the classifier's statistics, whose dictionary numbers hosts differently from
// the collector's own.
struct ExhaustiveFixture {
  // columns must be filled before batch is built from them; zeta, alpha and beta get indices 0, 1
  // and 2, so add()'s h of 1 means alpha and 2 means beta.
  ExhaustiveFixture() {
    ColumnDefinition host;
    host.name = L"host";
    host.type = MiningDataType::kDiscreteText;
    ColumnDefinition port;
    port.name = L"port";
    port.type = MiningDataType::kContinuousInteger;
    columns.push_back(host);
    columns.push_back(port);
    batch = ModelStatistics(columns);
    for (const wchar_t* h : {L"zeta", L"alpha", L"beta"}) batch[0].dictionary.add(Variant(h));
  }

  // Adds an event of host index h (in the batch dictionary) and port p with membership m.
  void add(ExhaustiveClassificator& collector, float m, int h = 0, int p = 80,
           const TopmostResult* verdict = &typicalEventVerdict) {
    // No raw columns, so the accessor is given no raw set; the compiled row is 0.25 and the port,
    // so events differ only through host, port and membership.
    CompiledEvent e(2, 0);
    EventRow row(2, 0);
    row.values = {static_cast<float>(h), static_cast<float>(p)};
    const float compiled[2] = {0.25f, static_cast<float>(p)};
    e.appendRow(row, compiled);
    // Impacts are m and 1 - m and the coordinates start with m, so a target can tell which event
    // it received.
    const float impacts[2] = {m, 1 - m};
    collector.add(EventAccessor(e, batch, nullptr), m, verdict, EventCoordinates{m, 0, 0, 0, 0, 0}, impacts);
  }

  // Memberships of the kept events, in the order keptEvents() lists them.
  std::vector<float> kept(const ExhaustiveClassificator& c) {
    std::vector<float> out;
    for (const CachedEvent* e : c.keptEvents()) out.push_back(e->membership);
    return out;
  }

  ModelColumns columns;
  ModelStatistics batch;
  DefaultEventComparerImpl ascending;
  const std::vector<ExhaustiveClassificator::Range> unit{{0.0f, 1.0f}};
};

TEST(ExhaustiveClassificator, KeepsTheLeastTypicalUpToTheLimit) {
  ExhaustiveFixture f;
  // Each port is distinct, so no event merges with another; limit 3 with the range [0, 1].
  ExhaustiveClassificator c(3, f.columns, f.ascending, {}, nullptr, f.unit);
  int port = 1;
  for (float m : {0.4f, 0.1f, 0.3f, 0.2f}) f.add(c, m, 0, port++);
  EXPECT_EQ(f.kept(c), (std::vector<float>{0.1f, 0.2f, 0.3f}));
  // count counts every add, 4 here, not only the kept events.
  EXPECT_EQ(c.count, 4);
  EXPECT_FLOAT_EQ(c.lowest(), 0.1f);
  EXPECT_FLOAT_EQ(c.highest(), 0.3f);
  f.add(c, 0.35f, 0, port++);  // after the last: rejected
  EXPECT_EQ(f.kept(c), (std::vector<float>{0.1f, 0.2f, 0.3f}));
  f.add(c, 0.05f, 0, port++);  // before the first: displaces the last
  EXPECT_EQ(f.kept(c), (std::vector<float>{0.05f, 0.1f, 0.2f}));
  EXPECT_FLOAT_EQ(c.highest(), 0.2f);
}

TEST(ExhaustiveClassificator, AMoreTypicalEventNeverDisplacesLessTypicalOnesEvenAtZero) {
  ExhaustiveFixture f;
  ExhaustiveClassificator c(2, f.columns, f.ascending, {}, nullptr, f.unit);
  f.add(c, 0.0f, 0, 1);
  f.add(c, 0.0f, 0, 2);
  f.add(c, 0.9f, 0, 3);
  EXPECT_EQ(f.kept(c), (std::vector<float>{0.0f, 0.0f}));
}

TEST(ExhaustiveClassificator, IdenticalEventsAreMergedAndCountedOnEveryRow) {
  ExhaustiveFixture f;
  ExhaustiveClassificator c(0, f.columns, f.ascending, {}, nullptr, f.unit);
  f.add(c, 0.2f, 1, 443);
  f.add(c, 0.3f, 2, 443);
  f.add(c, 0.2f, 1, 443);  // the same host and port again
  ASSERT_EQ(c.keptCount(), 2u);
  // The first kept event is alpha at 0.2, which holds both of its adds.
  EXPECT_EQ(c.keptEvents()[0]->duplicates, 2);

  // The target decodes the kept values through the collector's own statistics.
  struct Decoding : ClassifiedEventCollection {
    Decoding() : ClassifiedEventCollection(StandardTopmostNames()) {}
    void add(const EventAccessor& e, float m, const TopmostResult* v, const EventCoordinates& at,
             const float* impacts) override {
      ClassifiedEventCollection::add(e, m, v, at, impacts);
      // Raw column 0, supplied by the collector, carries the duplicate count, and its name is the
      // one passed to transferTo.
      rows.push_back({e.value(0, 0).bstr(), e.value(0, 1).i4(), e.rawValue(0, 0).i4(), m, v});
      names.push_back(e.rawColumns()->column(0).name);
      impactFirst.push_back(impacts[0]);
    }
    struct Row {
      std::wstring host;
      std::int32_t port, count;
      float m;
      const TopmostResult* verdict;
    };
    std::vector<Row> rows;
    std::vector<std::wstring> names;
    std::vector<float> impactFirst;
  } sink;
  // Returns the number handed on, in kept order: alpha (0.2) then beta (0.3).
  EXPECT_EQ(c.transferTo(sink, L"DistinctCounter"), 2);
  ASSERT_EQ(sink.rows.size(), 2u);
  EXPECT_EQ(sink.rows[0].host, L"alpha");
  EXPECT_EQ(sink.rows[0].port, 443);
  EXPECT_EQ(sink.rows[0].count, 2);
  EXPECT_EQ(sink.rows[1].host, L"beta");
  EXPECT_EQ(sink.rows[1].count, 1);
  EXPECT_EQ(sink.rows[0].verdict, &typicalEventVerdict);
  EXPECT_EQ(sink.names[0], L"DistinctCounter");
  // Impacts reach the target unchanged: beta's first impact is its membership 0.3.
  EXPECT_FLOAT_EQ(sink.impactFirst[1], 0.3f);
}

TEST(ExhaustiveClassificator, ExplainedVerdictsAreKeptAsCopies) {
  ExhaustiveFixture f;
  ExhaustiveClassificator c(0, f.columns, f.ascending, {}, nullptr, f.unit);
  {
    // explained dies at the closing brace, so the verdict read afterwards must be the collector's
    // own copy, yet its entries still point at the fixture's columns.
    TopmostResult explained;
    explained.entries = {{&f.columns[1], 0, 1.0f}};
    f.add(c, 0.1f, 0, 22, &explained);
  }
  const TopmostResult* kept = c.keptEvents()[0]->verdict();
  EXPECT_EQ(verdictMarker(kept), nullptr);
  ASSERT_EQ(kept->entries.size(), 1u);
  EXPECT_EQ(kept->entries[0].column, &f.columns[1]);
}

TEST(ExhaustiveClassificator, RangesRejectUnclassifiedEventsAndNoLimitKeepsEveryDistinctEvent) {
  ExhaustiveFixture f;
  ExhaustiveClassificator c(0, f.columns, f.ascending, {}, nullptr, f.unit);
  // -1 lies outside [0, 1] and is rejected but still counted: 51 adds, 50 kept; with no ranges the
  // same -1 is kept.
  f.add(c, -1.0f, 0, 1);
  for (int p = 0; p < 50; ++p) f.add(c, 0.5f, 0, p);
  EXPECT_EQ(c.keptCount(), 50u);
  EXPECT_EQ(c.count, 51);
  ExhaustiveClassificator any(0, f.columns, f.ascending, {}, nullptr, {});
  f.add(any, -1.0f);
  EXPECT_EQ(any.keptCount(), 1u);
}

TEST(ExhaustiveClassificator, AnEventWithoutACellPerModelColumnIsRefusedAndNotKept) {
  ExhaustiveFixture f;
  ExhaustiveClassificator c(0, f.columns, f.ascending, {}, nullptr, f.unit);
  CompiledEvent narrow(1, 0);
  EventRow row(1, 0);
  row.values = {1.0f};
  const float compiled[1] = {0.25f};
  narrow.appendRow(row, compiled);
  // One model cell for two columns: the add throws before anything is kept.
  EXPECT_THROW(c.add(EventAccessor(narrow, f.batch, nullptr), 0.1f, &typicalEventVerdict, EventCoordinates{}, nullptr),
               std::out_of_range);
  EXPECT_EQ(c.keptCount(), 0u);
}

TEST(ExhaustiveClassificator, StopDuringTransferKeepsWhatWasHandedOn) {
  ExhaustiveFixture f;
  StopFlagNotificator stop;
  ExhaustiveClassificator c(0, f.columns, f.ascending, {}, &stop, f.unit);
  for (int p = 0; p < 4; ++p) f.add(c, 0.1f * static_cast<float>(p), 0, p);
  RecordingCollection target;
  // The target asks for a stop once it holds two events; transferTo then returns -1 and the two
  // already handed on stay.
  target.onAdd = [&] {
    if (target.count == 2) stop.requestStop();
  };
  EXPECT_EQ(c.transferTo(target, L"DistinctCounter"), -1);
  EXPECT_EQ(target.count, 2);
}

}  // namespace
}  // namespace orvane
