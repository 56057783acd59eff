// A cluster to train: an in-memory source of web, secure web and name-lookup events (seed 1)
// and a model document in a folder of its own.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>

#include "analysis/datasource/stl_based_data_source.h"
#include "analysis/runs/cluster_training.h"
#include "analysis/store/concrete_model.h"
#include "analysis/store/xml_serializer.h"
#include "platform/oleaut/utf8.h"
#include "tests/analysis/store/model_document_fixtures.h"

namespace orvane::testing {

namespace fs = std::filesystem;

// Stored settings as a configured cluster holds them: every event taken, Fuzzy learning.
inline ClusterSettings trainingSettings(std::int32_t basisEventCount) {
  ClusterSettings s;
  s.columns.push_back(store_testing::definition(L"proto", MiningDataType::kDiscreteText));
  s.columns.push_back(store_testing::definition(L"port", MiningDataType::kDiscreteInteger));
  s.columns.push_back(store_testing::definition(L"bytes", MiningDataType::kContinuousFloat));
  s.training.kernelAlgorithm = 1;
  s.training.algorithmType = LearningResults::kFuzzyAlgorithm;
  s.training.basisEventCount = basisEventCount;
  s.training.maxIterationsNum = 100;
  s.training.maxOptimizationPrecision = 0.001f;
  s.training.samplingPercentage = 1.0f;
  s.training.holdoutPercentage = 0.0f;
  return s;
}

inline std::unique_ptr<STLBasedDataSource> trafficSource(int events, unsigned seed = 1) {
  static const wchar_t* const protocols[] = {L"tcp", L"tcp", L"udp"};
  static const std::int32_t ports[] = {80, 443, 53};
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 40.0);
  VariantRowSet rows;
  for (int i = 0; i < events; ++i)
    rows.insert({Variant(std::int32_t{i}), Variant(protocols[i % 3]), Variant(ports[i % 3]),
                 Variant(500.0 + 300.0 * (i % 3) + noise(rng))});
  const FieldDescriptors fields{{L"id", FieldType::forLong()},
                                {L"proto", FieldType::forText()},
                                {L"port", FieldType::forLong()},
                                {L"bytes", FieldType::forDouble()}};
  return std::make_unique<STLBasedDataSource>(std::move(rows), fields);
}

// A report whose results live in a folder of the test's.
class ReportInFolder final : public Classification {
 public:
  explicit ReportInFolder(fs::path folder) : Classification(L"report", nullptr), folder_(std::move(folder)) {}
  void deleteAllClusterResults() override {}
  void addCluster(const ConcreteModel&) override {}
  void deleteClusterResults(const ConcreteModel&, bool) override {}
  std::wstring folderPath() const override { return fromUtf8(folder_.string()); }

 private:
  fs::path folder_;
};

struct TrainingFolder : ::testing::Test {
  TrainingFolder() {
    std::string pattern = (fs::temp_directory_path() / "orvane-runs-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
  }
  ~TrainingFolder() override {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  std::wstring clusterPath() const { return fromUtf8((folder / "cluster.xml").string()); }
  // The cluster's document as a run opens it: created empty on first use.
  std::unique_ptr<XmlSerializer> openCluster() const {
    return std::make_unique<XmlSerializer>(clusterPath(), !fs::exists(folder / "cluster.xml"), false);
  }

  fs::path folder;
};

}  // namespace orvane::testing
