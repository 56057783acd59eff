// Single rows of a classification coded on several threads: the same events, codes,
// dictionaries and failures as the compiler gives on its own thread.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/base/variant_utilities.h"
#include "analysis/datasource/cisco_pix_data_source.h"
#include "analysis/datasource/data_source.h"
#include "analysis/datasource/kept_rows.h"
#include "analysis/datasource/source_factory.h"
#include "analysis/engine/data_compiler.h"
#include "analysis/engine/row_coding_pool.h"
#include "analysis/filter/filter_grammar.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "tests/analysis/store/model_document_fixtures.h"
#include "tests/platform/win32/scratch_folder.h"
#include "tests/support/rows_in_order_source.h"

namespace orvane {
namespace {

using RowsSource = orvane::testing::RowsInOrderSource;

const std::vector<std::wstring> kFields = {L"proto", L"port", L"bytes", L"host", L"note"};

// A day of rows: what training saw, then values it never saw (a protocol, ports, texts in other
// cases, empty and NULL values), repeated so that later rows find what earlier ones numbered.
std::vector<std::vector<Variant>> dayRows(int rows, bool unseen) {
  static const wchar_t* const protocols[] = {L"tcp", L"tcp", L"udp"};
  static const std::int32_t ports[] = {80, 443, 53};
  std::vector<std::vector<Variant>> out;
  for (int i = 0; i < rows; ++i) {
    Variant protocol(protocols[i % 3]);
    Variant port(ports[i % 3]);
    Variant host(L"host" + std::to_wstring(i % 37));
    Variant note = i % 11 == 0 ? Variant::null() : Variant(L"n" + std::to_wstring(i % 5));
    if (unseen) {
      if (i % 13 == 0) protocol = Variant(L"TCP");
      if (i % 97 == 0) protocol = Variant(L"icmp" + std::to_wstring(i % 7));
      if (i % 89 == 0) port = Variant(std::int32_t{6000 + i % 5});
      if (i % 7 == 0) host = Variant(L"HOST" + std::to_wstring(i % 37));
      if (i % 53 == 0) port = Variant();
    }
    out.push_back({protocol, port, Variant(100.0 + i % 17), host, note});
  }
  return out;
}

// A model of a discrete text, a discrete integer and a continuous column of these names, trained
// on the rows of training.
struct Model {
  Model() : Model({L"proto", L"port", L"bytes"}, RowsSource(kFields, dayRows(300, false))) {}
  Model(const std::array<const wchar_t*, 3>& names, DataSource&& training) {
    columns.push_back(store_testing::definition(names[0], MiningDataType::kDiscreteText));
    columns.push_back(store_testing::definition(names[1], MiningDataType::kDiscreteInteger));
    columns.push_back(store_testing::definition(names[2], MiningDataType::kContinuousFloat));
    trained = std::make_unique<ModelStatistics>(columns);
    DataCompiler compiler(columns, *trained, EventSampler(), SequenceSettings(), nullptr);
    CompiledEventList events;
    compiler(training, -1, events, true);
  }
  ModelColumns columns;
  std::unique_ptr<ModelStatistics> trained;
};

std::string valueText(const Variant& v) {
  const std::string type = std::to_string(static_cast<int>(v.vt())) + ":";
  if (v.vt() == VT_EMPTY || v.vt() == VT_NULL) return type;
  return type + toUtf8(variantToWString(v));
}

// Every value of every batch, numbers to the last bit, and every dictionary after each batch.
std::string dumpOf(const CompiledEventList& events, const ModelStatistics& statistics, const RawColumnSet& raw) {
  std::string out;
  auto bits = [&](const void* p, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) out += std::to_string(static_cast<const unsigned char*>(p)[k]) + ",";
  };
  for (const CompiledEvent& e : events) {
    bits(e.values(0), sizeof(float) * static_cast<std::size_t>(e.width()));
    bits(e.compiledValues(0), sizeof(float) * static_cast<std::size_t>(e.width()));
    bits(e.rawValues(0), sizeof(double) * static_cast<std::size_t>(e.rawWidth()));
    out += "\n";
  }
  for (std::size_t c = 0; c < statistics.size(); ++c) {
    const ValueDictionary& d = statistics[c].dictionary;
    for (std::int32_t i = 0; i < d.size(); ++i)
      out += valueText(d.valueAt(i)) + "#" + std::to_string(d.entryAt(i).count) + " ";
    for (float p : statistics[c].probabilities) bits(&p, sizeof p);
    out += "\n";
  }
  for (std::int32_t j = 0; j < raw.size(); ++j) out += std::to_string(raw.column(j).dictionary.size()) + " ";
  return out;
}

// A source that passes every call on to another one; tests change what they need.
class ForwardingSource : public DataSource {
 public:
  explicit ForwardingSource(DataSource& rows) : rows_(rows) {}
  FieldDescriptors& fieldDescriptors(FieldDescriptors& out) const override { return rows_.fieldDescriptors(out); }
  bool atEof() const override { return rows_.atEof(); }
  bool moveNext(bool first) override { return rows_.moveNext(first); }
  std::int32_t fieldCount() const override { return rows_.fieldCount(); }
  std::wstring fieldName(std::int32_t i) const override { return rows_.fieldName(i); }
  Variant getValue(const std::wstring& name) override { return rows_.getValue(name); }
  Variant getValueAt(std::int32_t i) override { return rows_.getValueAt(i); }
  void close() override { rows_.close(); }

 protected:
  DataSource& rows_;
};

// A source that keeps its rows for the coding threads, as the Cisco source does: each place
// holds a row's values, and what reading one of them threw, for valueAt to give or throw there.
class KeepingSource final : public ForwardingSource {
 public:
  using ForwardingSource::ForwardingSource;
  std::unique_ptr<KeptRows> keepRows(std::size_t places) override {
    ++keptRowsAsked;
    return std::make_unique<Kept>(rows_, places);
  }
  int keptRowsAsked = 0;

 private:
  class Kept final : public KeptRows {
   public:
    Kept(DataSource& rows, std::size_t places) : rows_(rows), places_(places) {}
    std::size_t places() const noexcept override { return places_.size(); }
    void keep(std::size_t place) override {
      Place& kept = places_[place];
      const auto fields = static_cast<std::size_t>(rows_.fieldCount());
      kept.values.assign(fields, Variant());
      kept.failures.assign(fields, nullptr);
      for (std::size_t i = 0; i < fields; ++i) {
        try {
          kept.values[i] = rows_.getValueAt(static_cast<std::int32_t>(i));
        } catch (...) {
          kept.failures[i] = std::current_exception();
        }
      }
    }
    Variant valueAt(std::size_t place, std::int32_t index) const override {
      const Place& kept = places_[place];
      if (kept.failures.at(static_cast<std::size_t>(index))) std::rethrow_exception(kept.failures[index]);
      return kept.values[static_cast<std::size_t>(index)];
    }

   private:
    struct Place {
      std::vector<Variant> values;
      std::vector<std::exception_ptr> failures;
    };
    DataSource& rows_;
    std::vector<Place> places_;
  };
};

// The source compiled in batches of `batch` events, each from its own copy of the statistics as
// a classification run does, with every source column raw, on the pool's threads (none: the
// calling thread): each batch's count, what `where` tells after it, and its dump.
std::string batchesDump(const Model& model, DataSource& source, std::int32_t batch, RowCodingPool* pool, bool trained,
                        const std::function<std::string()>& where = [] { return std::string(); }) {
  std::string dump;
  CompiledEventList events;  // used again from batch to batch, as a run does
  while (!source.atEof()) {
    ModelStatistics statistics = trained ? *model.trained : ModelStatistics(model.columns);
    DataCompiler compiler(model.columns, statistics, EventSampler(), SequenceSettings(), nullptr);
    compiler.closesSource = false;
    FieldDescriptors fields;
    compiler.setSourceColumns(source.fieldDescriptors(fields));
    compiler.codeRowsOn(pool);
    events.recycle();
    const CompilationCounts counts = compiler(source, batch, events, false);
    dump += std::to_string(counts.eventCount) + " events" + where() + "\n";
    dump += dumpOf(events, statistics, compiler.sourceColumns());
  }
  return dump;
}

// Classifies the rows in batches of `batch` events, each compiled from its own copy of the
// statistics as a classification run does, on the pool's threads (none: the calling thread);
// with `keeping`, through a source that keeps its rows for the coding threads.
std::string classifiedDump(const Model& model, const std::vector<std::vector<Variant>>& rows, std::int32_t batch,
                           unsigned threads, bool trained, bool keeping = false) {
  RowsSource rowsSource(kFields, rows);
  KeepingSource keepingSource(rowsSource);
  DataSource& source = keeping ? static_cast<DataSource&>(keepingSource) : rowsSource;
  std::unique_ptr<RowCodingPool> pool;
  if (threads > 0) pool = std::make_unique<RowCodingPool>(model.columns, trained ? model.trained.get() : nullptr, threads);
  const std::string dump = batchesDump(model, source, batch, pool.get(), trained,
                                       [&] { return ", source at " + std::to_string(rowsSource.position()); });
  // The pool's rows are kept by a source that can keep them.
  if (keeping && threads > 0) {
    EXPECT_GT(keepingSource.keptRowsAsked, 0);
  }
  return dump;
}

TEST(DataCompilerThreads, SingleRowsCodedOnThreadsAreThoseOfTheCallingThreadAlone) {
  const Model model;
  // Batches longer and shorter than the pool's window of rows read ahead.
  for (const std::int32_t batch : {std::int32_t{5000}, std::int32_t{777}}) {
    for (const bool trained : {true, false}) {
      SCOPED_TRACE(std::to_string(batch) + (trained ? " trained" : " untrained"));
      const std::vector<std::vector<Variant>> rows = dayRows(12000, true);
      const std::string alone = classifiedDump(model, rows, batch, 0, trained);
      EXPECT_EQ(classifiedDump(model, rows, batch, 1, trained), alone);
      EXPECT_EQ(classifiedDump(model, rows, batch, 4, trained), alone);
      EXPECT_EQ(classifiedDump(model, rows, batch, 4, trained, true), alone);
    }
  }
}

// A Cisco log of `connections` connections, a few dozen open at a time, over a handful of
// protocols, ports, interfaces and hosts; every 61st connection a UDP one with no bytes.
std::string ciscoLog(int connections) {
  std::string log;
  auto stamp = [](int second) {
    char text[32];
    std::snprintf(text, sizeof text, "Dec 29 2009 %02d:%02d:%02d", 8 + second / 3600 % 12, second / 60 % 60,
                  second % 60);
    return std::string(text);
  };
  auto sides = [](int id) {
    return std::string(id % 5 == 0 ? "dmz" : "outside") + ":192.0.2." + std::to_string(id % 23) + "/" +
           std::to_string(id % 3 == 0 ? 443 : 80 + id % 4) + " to inside:10.0.0." + std::to_string(id % 41) + "/" +
           std::to_string(1024 + id % 500);
  };
  auto built = [&](int id) {
    std::string s = sides(id);
    s.replace(s.find(" to "), 4, " (1.1.1.1/1) to ");
    const char* protocol = id % 61 == 0 ? "UDP" : "TCP";
    return stamp(id) + ": %ASA-6-30" + (id % 61 == 0 ? "2015" : "2013") + ": Built " +
           (id % 2 == 0 ? "outbound " : "inbound ") + protocol + " connection " + std::to_string(id) + " for " + s +
           " (2.2.2.2/2)\n";
  };
  auto teardown = [&](int id) {
    if (id % 61 == 0)
      return stamp(id + 30) + ": %ASA-6-302016: Teardown UDP connection " + std::to_string(id) + " for " + sides(id) +
             " duration 0:00:30 bytes 0\n";
    return stamp(id + 30) + ": %ASA-6-302014: Teardown TCP connection " + std::to_string(id) + " for " + sides(id) +
           " duration 0:00:" + std::to_string(10 + id % 40) + " bytes " + std::to_string(100 * (id % 29)) +
           " TCP FINs\n";
  };
  constexpr int kOpen = 40;
  for (int id = 1; id <= connections + kOpen; ++id) {
    if (id <= connections) log += built(id);
    if (id > kOpen) log += teardown(id - kOpen);
  }
  return log;
}

std::unique_ptr<CiscoPIXDataSource> ciscoSource(const orvane::testing::ScratchFolder& folder, const std::string& name) {
  return std::make_unique<CiscoPIXDataSource>(folder.wide(name), std::vector<std::wstring>{},
                                              std::vector<std::wstring>{}, CInterfaceChecker{}, ColumnMappingData{},
                                              nullptr);
}

// A Cisco log compiled on the calling thread alone, and on the pool, whose coding threads take the
// rows the log's reader read ahead on a thread of its own (a ring of twice the pool's window,
// passed through several times, the reader resting between batches).
TEST(DataCompilerThreads, ACiscoLogReadAheadIsCodedAsOnTheCallingThreadAlone) {
  orvane::testing::ScratchFolder folder;
  folder.write("training.log", ciscoLog(300));
  folder.write("day.log", ciscoLog(7000));
  const Model model({L"Protocol", L"FaddrPort", L"Bytes"}, std::move(*ciscoSource(folder, "training.log")));
  for (const std::int32_t batch : {std::int32_t{2500}, std::int32_t{900}}) {
    SCOPED_TRACE(batch);
    const std::string alone = batchesDump(model, *ciscoSource(folder, "day.log"), batch, nullptr, true);
    EXPECT_NE(alone.find(std::to_string(batch) + " events"), std::string::npos);
    RowCodingPool pool(model.columns, model.trained.get(), 3);
    EXPECT_EQ(batchesDump(model, *ciscoSource(folder, "day.log"), batch, &pool, true), alone);
  }
}

// The console's run opens a Cisco log through the source factory, with the report's filter: its
// source keeps rows for the coding threads with and without a filter, and the pool codes them
// as the calling thread alone codes the same rows read value by value. The filters let through
// a third of the rows, and a few at the start and the end only, between which the log's reader
// runs far ahead of the last row kept.
TEST(DataCompilerThreads, TheConsolesFilteredCiscoSourceKeepsRowsCodedAsOnTheCallingThreadAlone) {
  orvane::testing::ScratchFolder folder;
  folder.write("training.log", ciscoLog(300));
  folder.write("day.log", ciscoLog(9000));
  const Model model({L"Protocol", L"FaddrPort", L"Bytes"}, std::move(*ciscoSource(folder, "training.log")));
  DataSourceDescription day;
  day.variety = kSourceCiscoPix;
  day.tableOrView = folder.wide("day.log");
  for (const wchar_t* filterText : {L"", L"FaddrPort = 443", L"ConnectionID < 300 or ConnectionID > 8500"}) {
    SCOPED_TRACE(toUtf8(filterText));
    EventFilterClausePtr filter;
    if (*filterText != L'\0') {
      const FilterParseResult parsed = parseFilterText(filterText, nullptr);
      ASSERT_TRUE(parsed.ok);
      filter = parsed.filter;
    }
    const auto open = [&] { return openDataSource(day, nullptr, nullptr, filter, nullptr, -1); };
    EXPECT_NE(open()->keepRows(RowCodingPool::kWindow), nullptr);
    const std::string alone = batchesDump(model, *open(), 2500, nullptr, true);
    RowCodingPool pool(model.columns, model.trained.get(), 3);
    EXPECT_EQ(batchesDump(model, *open(), 2500, &pool, true), alone);
  }
}

// Rows in memory whose reading fails at one row and column.
class FailingSource final : public ForwardingSource {
 public:
  // The base is given the rows before they are made; it uses them only once they are.
  FailingSource(std::vector<std::vector<Variant>> rows, std::size_t failingRow, std::int32_t failingField)
      : ForwardingSource(inMemory_), inMemory_(kFields, std::move(rows)), failingRow_(failingRow),
        failingField_(failingField) {}
  Variant getValueAt(std::int32_t i) override {
    if (inMemory_.position() == failingRow_ && i == failingField_) throw std::runtime_error("the log cannot be read");
    return inMemory_.getValueAt(i);
  }

 private:
  RowsSource inMemory_;
  std::size_t failingRow_;
  std::int32_t failingField_;
};

// What compiling the rows throws, with and without threads.
std::string failureOf(const Model& model, const std::vector<std::vector<Variant>>& rows, std::size_t failingRow,
                      std::int32_t failingField, unsigned threads, bool keeping = false) {
  FailingSource failing(rows, failingRow, failingField);
  KeepingSource keepingSource(failing);
  DataSource& source = keeping ? static_cast<DataSource&>(keepingSource) : failing;
  RowCodingPool pool(model.columns, model.trained.get(), std::max(threads, 1u));
  ModelStatistics statistics = *model.trained;
  DataCompiler compiler(model.columns, statistics, EventSampler(), SequenceSettings(), nullptr);
  FieldDescriptors fields;
  compiler.setSourceColumns(source.fieldDescriptors(fields));
  if (threads > 0) compiler.codeRowsOn(&pool);
  CompiledEventList events;
  try {
    compiler(source, -1, events, false);
  } catch (const ComError& e) {
    return "conversion: " + toUtf8(e.description());
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no failure";
}

TEST(DataCompilerThreads, TheFirstFailureInRowOrderIsRaised) {
  const Model model;
  struct Case {
    const char* what;
    int badBytesRow;          // a continuous value that is no number (-1: none)
    std::size_t failingRow;   // where reading fails (rows beyond the day: never)
    std::int32_t failingField;
    const char* expected;
  };
  // Fields: proto 0, port 1, bytes 2 (model), host 3, note 4 (raw).
  const Case cases[] = {
      {"a bad value long before the read failure", 3000, 9000, 3, "conversion"},
      {"the read failure long before the bad value", 9000, 3000, 3, "the log cannot be read"},
      {"a bad value before the failing field of its row", 5000, 5000, 3, "conversion"},
      {"the failing field before the bad value of its row", 5000, 5000, 1, "the log cannot be read"},
      {"a read failure alone", -1, 100, 0, "the log cannot be read"},
      {"a bad value alone, in the first row", 0, 1000000, 0, "conversion"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<Variant>> rows = dayRows(10000, true);
    if (c.badBytesRow >= 0) rows[static_cast<std::size_t>(c.badBytesRow)][2] = Variant(L"many");
    const std::string alone = failureOf(model, rows, c.failingRow, c.failingField, 0);
    EXPECT_EQ(alone.rfind(c.expected, 0), 0u) << alone;
    EXPECT_EQ(failureOf(model, rows, c.failingRow, c.failingField, 1), alone);
    EXPECT_EQ(failureOf(model, rows, c.failingRow, c.failingField, 4), alone);
    EXPECT_EQ(failureOf(model, rows, c.failingRow, c.failingField, 4, true), alone);
  }
}

}  // namespace
}  // namespace orvane
