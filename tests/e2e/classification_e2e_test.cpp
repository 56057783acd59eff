// The engine from text files to a results database, without any user interface: a training CSV
// is read through the text back end, compiled, learnt with Fuzzy and with Principal Events, and
// a second CSV with a few planted atypical events is classified into the cluster's database.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include "analysis/datasource/ado_db_source.h"
#include "analysis/datasource/path_utilities.h"
#include "analysis/engine/chart_axes.h"
#include "analysis/engine/classificator.h"
#include "analysis/engine/coord_opt.h"
#include "analysis/engine/data_compiler.h"
#include "analysis/engine/fuzzy.h"
#include "analysis/engine/kernel_calculator.h"
#include "analysis/engine/principal_events.h"
#include "analysis/engine/raw_column_set.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/concrete_model.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "tests/analysis/store/results_database_query.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr int kTrainingEvents = 3000;
constexpr int kNormalEvents = 400;
constexpr int kPlanted = 5;

// Three kinds of traffic: web (tcp 80), secure web (tcp 443) and name lookups (udp 53), each
// from its own eight hosts with its own typical byte count.
void writeRow(std::ofstream& out, int group, int host, double bytes, const char* user) {
  static const char* const protocols[] = {"tcp", "tcp", "udp"};
  static const int ports[] = {80, 443, 53};
  out << "10.0." << group << "." << host << "," << protocols[group] << "," << ports[group] << ","
      << bytes << "," << user << "\n";
}

void writeFiles(const fs::path& folder) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> host(1, 8);
  std::normal_distribution<double> noise(0.0, 40.0);
  {
    std::ofstream train(folder / "train.csv");
    train << "src,proto,port,bytes,user\n";
    for (int i = 0; i < kTrainingEvents; ++i) writeRow(train, i % 3, host(rng), 500 + 300 * (i % 3) + noise(rng), "staff");
  }
  {
    std::ofstream classify(folder / "classify.csv");
    classify << "src,proto,port,bytes,user\n";
    for (int i = 0; i < kNormalEvents; ++i) {
      writeRow(classify, i % 3, host(rng), 500 + 300 * (i % 3) + noise(rng), "staff");
      if (i % 80 == 40) {
        // Planted: an unknown host speaking an unknown protocol on an odd port with a huge
        // transfer, far from every training event in every column.
        classify << "172.16.99." << i << ",icmp,31337," << 900000 + i << ",planted\n";
      }
    }
  }
  std::ofstream schema(folder / "Schema.ini");
  for (const char* file : {"train.csv", "classify.csv"})
    schema << "[" << file << "]\nColNameHeader=True\nFormat=CSVDelimited\nCol1=src Text\nCol2=proto Text\n"
           << "Col3=port Long\nCol4=bytes Double\nCol5=user Text\n";
}

ColumnDefinition column(const wchar_t* name, std::int32_t type) {
  ColumnDefinition d;
  d.name = name;
  d.type = type;
  d.kindFactor = defaultKindFactor(type);
  return d;
}

struct Engine : ::testing::Test {
  Engine() {
    folder = fs::temp_directory_path() / ("orvane-e2e-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    writeFiles(folder);
    textConnection = L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder.wstring() +
                     L";Extended Properties=\"text;HDR=Yes;FMT=Delimited\"";
    ColumnDefinition src = column(L"src", MiningDataType::kDiscreteText);
    src.useSmartStrings = true;
    src.stringDelimiters = L".";
    src.stringAlgorithmWeights[0] = src.stringAlgorithmWeights[1] = 0.5f;
    src.stringAlgorithmCoeffs[0] = 1.0f;
    columns.push_back(src);
    columns.push_back(column(L"proto", MiningDataType::kDiscreteText));
    columns.push_back(column(L"port", MiningDataType::kDiscreteInteger));
    columns.push_back(column(L"bytes", MiningDataType::kContinuousFloat));
  }
  ~Engine() override { fs::remove_all(folder); }

  std::unique_ptr<AdoDbSource> open(const wchar_t* table) {
    return std::make_unique<AdoDbSource>(textConnection, std::wstring(L"select * from [") + table + L"]",
                                         ado::adOpenForwardOnly, L"", L"");
  }

  fs::path folder;
  std::wstring textConnection;
  ModelColumns columns;
};

// Everything a trained cluster keeps.
struct Cluster {
  ModelStatistics statistics;
  CompiledEventList basis;
  LearningResults results;
};

void train(const ModelColumns& columns, DataSource& source, const KernelType& kernel, std::int32_t algorithm,
           Cluster& cluster) {
  cluster.statistics = ModelStatistics(columns);
  DataCompiler compiler(columns, cluster.statistics, EventSampler(), SequenceSettings(), nullptr);
  FieldDescriptors fields;
  compiler.setSourceColumns(source.fieldDescriptors(fields));
  CompiledEventList events;
  ASSERT_EQ(compiler(source, -1, events, true).eventCount, kTrainingEvents);

  KernelCalculator calculator(columns, cluster.statistics, kernel, false);
  const auto n = static_cast<std::int64_t>(events.size());
  SymmetricMatrix k(n);
  ASSERT_TRUE(calculator(events, k));
  std::vector<float> predefined(static_cast<std::size_t>(n), 0.0f), memberships, distances;
  EventIndexList basis;
  float etta = 0, q = 0;
  coordOpt optimiser(n, 0.001f * 0.001f, k, predefined, etta, memberships, 100, distances);
  if (algorithm == LearningResults::kFuzzyAlgorithm) {
    Fuzzy fuzzy(n, 20, 0.001f, k, predefined, basis, memberships, q, etta);
    ASSERT_TRUE(runFuzzyLearning(optimiser, fuzzy));
  } else {
    PrincipalEvents principal(n, 20, 0.001f, k, basis, memberships, q, etta);
    ASSERT_TRUE(runPrincipalEventsLearning(optimiser, principal));
  }
  cluster.results = LearningResults(basis, memberships, q, etta, algorithm);
  cluster.results.trimWeights();
  cluster.results.quadraticForm =
      kernelBilinearForm(cluster.results.basisEventIndices, cluster.results.weights, cluster.results.weights, k);
  buildChartAxes(cluster.results, k);
  for (std::int64_t i : cluster.results.basisEventIndices) cluster.basis.push_back(events[static_cast<std::size_t>(i)]);
}

std::set<std::wstring> columnNames(const std::wstring& path, const std::wstring& table) {
  auto connection = makeCom<ado::Connection>();
  connection->open(makeJetConnectionString(path));
  auto rs = makeCom<ado::Recordset>();
  rs->open(L"[" + table + L"]", connection, ado::adOpenStatic, ado::adLockReadOnly, ado::adCmdTable);
  std::set<std::wstring> names;
  for (std::int32_t i = 0; i < rs->fields().count(); ++i) names.insert(rs->fields().item(i)->name());
  return names;
}

TEST_F(Engine, LearnsFromATextFileAndStoresEveryClassifiedEventWithThePlantedOnesLowest) {
  MultiplicativeKernelType kernel(true, 0);
  const SequenceSettings singleRows;
  StandardTopmostNames names{L"Basis Event", L"Typical Event", L"Reclassified Event", L"Classified by Rule ",
                             L"Impossible to estimate"};
  const int classified = kNormalEvents + kPlanted;

  for (const auto& [algorithm, clusterName] : {std::pair{LearningResults::kFuzzyAlgorithm, L"fuzzy"},
                                               std::pair{2, L"principal"}}) {
    SCOPED_TRACE(clusterName);
    Cluster cluster;
    {
      auto source = open(L"train#csv");
      train(columns, *source, kernel, algorithm, cluster);
      if (HasFatalFailure()) return;
    }
    ASSERT_FALSE(cluster.basis.empty());
    const TopmostSettings settings(1, 0.5f, 0.99f);
    Classificator classificator(columns, singleRows, cluster.statistics, kernel, false, cluster.basis,
                                cluster.results, settings, nullptr, cluster.results.xweights,
                                cluster.results.yweights, cluster.results.zweights, nullptr);
    // As the training run does: the basis memberships come from the classifier just built.
    {
      KernelCalculator calculator(columns, cluster.statistics, kernel, false);
      for (const CompiledEvent& b : cluster.basis)
        cluster.results.memberships.push_back(classificator.membership(b, calculator, cluster.statistics));
    }

    const ConcreteModel model(L"baseline", clusterName);
    const std::wstring path = clusterDatabasePath(folder.wstring(), model);
    const std::wstring table = clusterMainTableName(model);
    {
      auto source = open(L"classify#csv");
      FieldDescriptors fields;
      source->fieldDescriptors(fields);
      const RawColumnSet raw(fields, columns);
      ClassifiedEventsInJetDB store(path, table, columns, true, &raw, fields, false, names);
      std::int32_t total = 0, got = 0;
      while ((got = classificator(*source, 64, store, nullptr)) > 0) total += got;
      ASSERT_EQ(got, 0);
      EXPECT_EQ(total, classified);
      EXPECT_EQ(store.count, classified);
    }

    const std::set<std::wstring> main = columnNames(path, table);
    for (const wchar_t* c : {L"orvane_EventID", L"indexInSequence", L"membership", L"src", L"proto", L"port", L"bytes",
                             L"user", L"orvane_TopmostVariety", L"orvane_TopmostSummary", L"orvane_CompiledData",
                             L"orvane_TokenizedData", L"orvane_ClassifiedByAgent", L"orvane_SequenceLength",
                             L"orvane_chartX", L"orvane_chartY", L"orvane_chartZ", L"orvane_polarX", L"orvane_polarY",
                             L"orvane_polarZ", L"orvane_Impacts", L"orvane_postX", L"orvane_postY", L"orvane_postZ"})
      EXPECT_EQ(main.count(c), 1u) << c;
    // The sequence table has the main table's columns but the summary and the sequence length.
    std::set<std::wstring> seq = main;
    seq.erase(L"orvane_TopmostSummary");
    seq.erase(L"orvane_SequenceLength");
    EXPECT_EQ(columnNames(path, table + L"_Seq"), seq);
    EXPECT_EQ(columnNames(path, table + L"_Aspects"),
              (std::set<std::wstring>{L"orvane_EventID", L"membership", L"orvane_ClassifiedByAgent",
                                      L"orvane_TopmostSummary"}));

    const auto rows = testing::queryResults(path, L"select * from [" + table + L"] order by membership, orvane_EventID",
                            {L"membership", L"user", L"orvane_TopmostSummary", L"orvane_SequenceLength", L"bytes"});
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(classified));
    EXPECT_EQ(testing::queryResults(path, L"select * from [" + table + L"_Aspects]", {L"orvane_EventID"}).size(), rows.size());
    for (int i = 0; i < kPlanted; ++i) {
      EXPECT_EQ(rows[i][1].bstr(), L"planted") << "rank " << i;
      // So far from every basis event that each kernel value is 0, and K(e, e) = 1: D = 1.
      const LearningResults& r = cluster.results;
      EXPECT_FLOAT_EQ(static_cast<float>(rows[i][0].r8()), r.etta / (r.etta + r.quadraticForm + 1.0f));
      EXPECT_NE(rows[i][2].bstr(), L"Impossible to estimate");
    }
    EXPECT_GT(rows[kPlanted][0].r8(), rows[kPlanted - 1][0].r8());
    for (const auto& row : rows) {
      EXPECT_GE(row[0].r8(), 0.0);
      EXPECT_LE(row[0].r8(), 1.0);
      EXPECT_EQ(row[3].i4(), 1);
    }
  }
}

}  // namespace
}  // namespace orvane
