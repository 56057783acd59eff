// Single rows of a classification coded on several threads: the same events, codes,
// dictionaries and failures as the compiler gives on its own thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/base/variant_utilities.h"
#include "analysis/datasource/data_source.h"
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

// Classifies the rows in batches of `batch` events, each compiled from its own copy of the
// statistics as a classification run does, on the pool's threads (none: the calling thread).
std::string classifiedDump(const Model& model, const std::vector<std::vector<Variant>>& rows, std::int32_t batch,
                           unsigned threads, bool trained) {
  RowsSource source(kFields, rows);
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
    dump += std::to_string(counts.eventCount) + " events, source at " + std::to_string(source.position()) + "\n";
    dump += dumpOf(events, statistics, compiler.sourceColumns());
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
    }
  }
}

// Rows in memory whose reading fails at one row and column.
class FailingSource final : public DataSource {
 public:
  FailingSource(std::vector<std::vector<Variant>> rows, std::size_t failingRow, std::int32_t failingField)
      : rows_(kFields, std::move(rows)), failingRow_(failingRow), failingField_(failingField) {}
  FieldDescriptors& fieldDescriptors(FieldDescriptors& out) const override { return rows_.fieldDescriptors(out); }
  bool atEof() const override { return rows_.atEof(); }
  bool moveNext(bool first) override { return rows_.moveNext(first); }
  std::int32_t fieldCount() const override { return rows_.fieldCount(); }
  std::wstring fieldName(std::int32_t i) const override { return rows_.fieldName(i); }
  Variant getValue(const std::wstring& name) override { return rows_.getValue(name); }
  Variant getValueAt(std::int32_t i) override {
    if (rows_.position() == failingRow_ && i == failingField_) throw std::runtime_error("the log cannot be read");
    return rows_.getValueAt(i);
  }
  Variant getRows(std::int32_t n) override { return rows_.getRows(n); }
  void close() override { rows_.close(); }

 private:
  RowsSource rows_;
  std::size_t failingRow_;
  std::int32_t failingField_;
};

// What compiling the rows throws, with and without threads.
std::string failureOf(const Model& model, const std::vector<std::vector<Variant>>& rows, std::size_t failingRow,
                      std::int32_t failingField, unsigned threads) {
  FailingSource source(rows, failingRow, failingField);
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
  }
}

}  // namespace
}  // namespace orvane
