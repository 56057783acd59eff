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
#include "analysis/runs/cluster_training.h"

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

// Everything a trained cluster keeps. The statistics point into the columns of the options,
// which the cluster therefore keeps as well (so a cluster is never copied).
struct Cluster {
  ClusterTrainingOptions options;
  TrainedCluster trained;
};

// Trains the cluster with every event of the source, 20 basis events and the given algorithm on
// the equal-length multiplicative kernel, saving it into document.
inline void train(const ModelColumns& columns, DataSource& source, std::int32_t algorithm, Serializer& document,
                  Cluster& cluster) {
  ClusterSettings& settings = cluster.options.settings;
  settings.columns = columns;
  settings.training.kernelAlgorithm = 1;
  settings.training.algorithmType = algorithm;
  settings.training.basisEventCount = 20;
  settings.training.maxIterationsNum = 100;
  settings.training.maxOptimizationPrecision = 0.001f;
  settings.training.samplingPercentage = 1.0f;
  settings.training.holdoutPercentage = 0.0f;
  cluster.trained = trainCluster(source, document, cluster.options);
  ASSERT_EQ(cluster.trained.outcome, TrainingOutcome::Trained);
  ASSERT_EQ(cluster.trained.compiledEvents, kTrainingEvents);
}

}  // namespace orvane::e2e
