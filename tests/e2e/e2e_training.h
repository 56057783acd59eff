// What the end-to-end tests share: a training CSV and a CSV to classify with a few planted
// atypical events, read through the text back end, and a cluster learnt from the first.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "analysis/datasource/ado_db_source.h"
#include "analysis/engine/chart_axes.h"
#include "analysis/engine/classificator.h"
#include "analysis/engine/coord_opt.h"
#include "analysis/engine/data_compiler.h"
#include "analysis/engine/fuzzy.h"
#include "analysis/engine/kernel_calculator.h"
#include "analysis/engine/principal_events.h"

namespace orvane::e2e {

namespace fs = std::filesystem;

constexpr int kTrainingEvents = 3000;
constexpr int kNormalEvents = 400;
constexpr int kPlanted = 5;

// Three kinds of traffic: web (tcp 80), secure web (tcp 443) and name lookups (udp 53), each
// from its own eight hosts with its own typical byte count.
inline void writeRow(std::ofstream& out, int group, int host, double bytes, const char* user) {
  static const char* const protocols[] = {"tcp", "tcp", "udp"};
  static const int ports[] = {80, 443, 53};
  out << "10.0." << group << "." << host << "," << protocols[group] << "," << ports[group] << ","
      << bytes << "," << user << "\n";
}

inline void writeFiles(const fs::path& folder) {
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

inline ColumnDefinition column(const wchar_t* name, std::int32_t type) {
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

inline void train(const ModelColumns& columns, DataSource& source, const KernelType& kernel, std::int32_t algorithm,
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

// As the training run does: the basis memberships come from the classifier just built on the
// cluster.
inline void addBasisMemberships(Classificator& classificator, const ModelColumns& columns, const KernelType& kernel,
                                Cluster& cluster) {
  KernelCalculator calculator(columns, cluster.statistics, kernel, false);
  for (const CompiledEvent& b : cluster.basis)
    cluster.results.memberships.push_back(classificator.membership(b, calculator, cluster.statistics));
}

}  // namespace orvane::e2e
