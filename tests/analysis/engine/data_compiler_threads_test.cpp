// Single rows of a classification coded on several threads: the same events, codes,
// dictionaries and failures as the compiler gives on its own thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/base/variant_utilities.h"
#include "analysis/datasource/data_source.h"
#include "analysis/datasource/kept_rows.h"
#include "analysis/engine/data_compiler.h"
#include "analysis/engine/row_coding_pool.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "tests/analysis/store/model_document_fixtures.h"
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

struct Model {
  Model() {
    columns.push_back(store_testing::definition(L"proto", MiningDataType::kDiscreteText));
    columns.push_back(store_testing::definition(L"port", MiningDataType::kDiscreteInteger));
    columns.push_back(store_testing::definition(L"bytes", MiningDataType::kContinuousFloat));
    trained = std::make_unique<ModelStatistics>(columns);
    RowsSource training(kFields, dayRows(300, false));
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
  std::string dump;
  CompiledEventList events;  // used again from batch to batch, as a run does
  while (!source.atEof()) {
    ModelStatistics statistics = trained ? *model.trained : ModelStatistics(model.columns);
    DataCompiler compiler(model.columns, statistics, EventSampler(), SequenceSettings(), nullptr);
    compiler.closesSource = false;
    FieldDescriptors fields;
    compiler.setSourceColumns(source.fieldDescriptors(fields));
    compiler.codeRowsOn(pool.get());
    events.recycle();
    const CompilationCounts counts = compiler(source, batch, events, false);
    dump += std::to_string(counts.eventCount) + " events, source at " + std::to_string(rowsSource.position()) + "\n";
    dump += dumpOf(events, statistics, compiler.sourceColumns());
  }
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
