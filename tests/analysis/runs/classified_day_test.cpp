// The results database of a classified day, row by row and value by value: the same whatever
// the number of scoring threads, and the same as the pipeline gave when the digest below was
// taken. A change that moves work between threads must keep both.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "analysis/base/variant_utilities.h"
#include "analysis/filter/event_filter_clause.h"
#include "analysis/filter/event_rule.h"
#include "analysis/runs/cluster_classification.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/recordset.h"
#include "platform/oleaut/utf8.h"
#include "tests/analysis/runs/training_fixture.h"
#include "tests/analysis/store/results_database_query.h"

namespace orvane {
namespace {

using testing::TrainingFolder;
using testing::trainingSettings;

constexpr int kTrainingRows = 1500;
constexpr int kDayRows = 5000;

// Web, secure web and name-lookup rows of 40 hosts (seed 1). From row kTrainingRows on the day
// goes on with what training never saw: other protocols and ports, hosts written in other
// cases (one host to the dictionaries) and mail rows the rule decides.
std::unique_ptr<STLBasedDataSource> hostTraffic(int rows) {
  static const wchar_t* const protocols[] = {L"tcp", L"tcp", L"udp"};
  static const std::int32_t ports[] = {80, 443, 53};
  std::mt19937 rng(1);
  std::normal_distribution<double> noise(0.0, 40.0);
  VariantRowSet set;
  for (int i = 0; i < rows; ++i) {
    std::wstring host = L"host" + std::to_wstring(i % 40);
    std::wstring protocol = protocols[i % 3];
    std::int32_t port = ports[i % 3];
    double bytes = 500.0 + 300.0 * (i % 3) + noise(rng);
    if (i >= kTrainingRows) {
      if (i % 7 == 0) host = L"HOST" + std::to_wstring(i % 40);
      if (i % 97 == 0) protocol = L"icmp";
      if (i % 89 == 0) port = 6000 + i % 5;
      if (i % 50 == 0) port = 25;
      if (i % 61 == 0) bytes *= 40.0;
    }
    set.insert({Variant(std::int32_t{i}), Variant(host), Variant(protocol), Variant(port), Variant(bytes)});
  }
  const FieldDescriptors fields{{L"id", FieldType::forLong()},
                                {L"host", FieldType::forText()},
                                {L"proto", FieldType::forText()},
                                {L"port", FieldType::forLong()},
                                {L"bytes", FieldType::forDouble()}};
  return std::make_unique<STLBasedDataSource>(std::move(set), fields);
}

// Every value of a table in the order the rows were written, numbers to the last bit.
std::string tableDump(const std::wstring& path, const std::wstring& table, const std::wstring& order) {
  auto connection = makeCom<ado::Connection>();
  connection->open(ado::makeJetConnectionString(path));
  auto rs = connection->execute(L"select * from [" + table + L"] order by " + order);
  std::string dump;
  while (rs && !rs->eof()) {
    for (std::int32_t i = 0; i < rs->fields().count(); ++i) {
      const Variant v = rs->fields().item(i)->value();
      char number[32];
      if (v.vt() == VT_R8) {
        std::uint64_t bits;
        const double d = v.r8();
        std::memcpy(&bits, &d, sizeof bits);
        std::snprintf(number, sizeof number, "r%016llx", static_cast<unsigned long long>(bits));
        dump += number;
      } else if (v.isNull()) {
        dump += "NULL";
      } else {
        dump += toUtf8(variantToWString(v));
      }
      dump += '\t';
    }
    dump += '\n';
    rs->moveNext();
  }
  return dump;
}

std::uint64_t fnv1a(const std::string& text) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Hands every event to the store by add(), as the classifier hands them to collections that
// prepare nothing: the store's rows built on the classifying thread, not on the scoring ones.
struct AddedInOrder : ClassifiedEventCollection {
  explicit AddedInOrder(ClassifiedEventsInJetDB& store_p) : ClassifiedEventCollection(store_p.names), store(store_p) {}
  void add(const EventAccessor& event, float membership, const TopmostResult* verdict,
           const EventCoordinates& coordinates, const float* impacts) override {
    ClassifiedEventCollection::add(event, membership, verdict, coordinates, impacts);
    store.add(event, membership, verdict, coordinates, impacts);
  }
  void finish() override { store.finish(); }
  ClassifiedEventsInJetDB& store;
};

struct ClassifiedDay : TrainingFolder {
  void SetUp() override {
    training.settings = trainingSettings(12);
    if (!singleRows) {
      training.settings.sequence.isTrivial = false;
      training.settings.sequence.groupingColumns = {L"host"};
      training.settings.sequence.maxLength = 3;
    }
    auto source = hostTraffic(kTrainingRows);
    auto cluster = openCluster();
    trained = trainCluster(*source, *cluster, training);
    ASSERT_EQ(trained.outcome, TrainingOutcome::Trained);

    EventRule mail;
    mail.name = L"Mail relay";
    mail.membership = 0.05f;
    mail.filter = makeConditionClause(kFilterEqual, FilterCondition{false, 0, 1, L"port", Variant(std::int32_t{25})});
    rules.insert(mail, 0);
  }

  // Classifies the day on that many threads into a database of its own; returns its path.
  std::wstring classify(unsigned threads, bool prepared = true) {
    const std::wstring path = fromUtf8(
        (folder / ("day-" + std::to_string(threads) + (prepared ? "" : "-added") + ".mdb")).string());
    auto source = hostTraffic(kDayRows);
    FieldDescriptors fields;
    source->fieldDescriptors(fields);
    ClusterClassificationOptions options;
    options.batchEvents = 2000;
    options.threads = threads;
    options.rules = &rules;
    const RawColumnSet raw = classificationStoreColumns(fields, training.settings.columns, options);
    ClassifiedEventsInJetDB store({.databasePath = path,
                                   .mainTable = L"M_day",
                                   .columns = training.settings.columns,
                                   .omitRows = false,
                                   .rawColumns = &raw,
                                   .sourceFields = fields,
                                   .names = classificationVerdictNames()});
    AddedInOrder added(store);
    ClassifiedEventCollection& collection = prepared ? static_cast<ClassifiedEventCollection&>(store) : added;
    const ClusterClassification result = classifyCluster(*source, training.settings, &trained, collection, options);
    EXPECT_FALSE(result.stopped);
    EXPECT_GT(result.classified, 0);
    return path;
  }

  bool singleRows = false;  // events of one row each instead of sequences by host
  ClusterTrainingOptions training;
  TrainedCluster trained;
  EventRuleList rules;
};

struct ClassifiedDayOfSingleRows : ClassifiedDay {
  ClassifiedDayOfSingleRows() { singleRows = true; }
};

TEST_F(ClassifiedDay, StoresTheSameRowsOnOneAndOnEightThreadsAsTheDigestFixes) {
  const std::wstring one = classify(1);
  const std::wstring eight = classify(8);

  // The day holds every kind of verdict and sequences that span batches.
  std::set<std::wstring> varieties;
  for (const auto& row : testing::queryResults(one, L"select distinct orvane_TopmostVariety as v from [M_day]", {L"v"}))
    varieties.insert(row[0].isNull() ? L"(explained)" : row[0].bstr());
  EXPECT_EQ(varieties, (std::set<std::wstring>{L"(explained)", L"Basis Event", L"Typical Event", L"Mail relay"}));
  EXPECT_FALSE(testing::queryResults(one, L"select orvane_EventID from [M_day_Seq]", {L"orvane_EventID"}).empty());

  std::string all;
  for (const auto& [table, order] : {std::pair{L"M_day", L"orvane_EventID"},
                                     std::pair{L"M_day_Seq", L"orvane_EventID, indexInSequence"},
                                     std::pair{L"M_day_Aspects", L"orvane_EventID"}}) {
    SCOPED_TRACE(toUtf8(table));
    const std::string dump = tableDump(one, table, order);
    EXPECT_EQ(dump, tableDump(eight, table, order));
    all += dump;
  }
  EXPECT_EQ(fnv1a(all), 0x9fd7e6a69651211full) << std::hex << fnv1a(all);
}

TEST_F(ClassifiedDay, StoresTheSameRowsWhetherTheyAreBuiltOnTheScoringThreadsOrWhenAdded) {
  const std::wstring prepared = classify(8);
  const std::wstring added = classify(8, false);
  for (const auto& [table, order] : {std::pair{L"M_day", L"orvane_EventID"},
                                     std::pair{L"M_day_Seq", L"orvane_EventID, indexInSequence"},
                                     std::pair{L"M_day_Aspects", L"orvane_EventID"}}) {
    SCOPED_TRACE(toUtf8(table));
    EXPECT_EQ(tableDump(prepared, table, order), tableDump(added, table, order));
  }
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// Single rows are read on one thread and coded on all: the hosts written in other cases keep the
// form the day met first in each batch, and every unseen value its number, only if the values are
// numbered in the order of the rows.
TEST_F(ClassifiedDayOfSingleRows, StoresTheSameRowsOnOneAndOnEightThreadsAsTheDigestFixes) {
  const std::wstring one = classify(1);
  const std::wstring eight = classify(8);
  std::string all;
  for (const auto& [table, order] : {std::pair{L"M_day", L"orvane_EventID"},
                                     std::pair{L"M_day_Aspects", L"orvane_EventID"}}) {
    SCOPED_TRACE(toUtf8(table));
    const std::string dump = tableDump(one, table, order);
    EXPECT_EQ(dump, tableDump(eight, table, order));
    all += dump;
  }
  EXPECT_NE(all.find("\tHOST"), std::string::npos);
  EXPECT_EQ(fnv1a(all), 0xc46f76be904033e1ull) << std::hex << fnv1a(all);
}

}  // namespace
}  // namespace orvane
