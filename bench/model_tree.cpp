// Opening a models folder: one model type folder of 200 families with 20 clusters each (the
// definition proto/port of every cluster, one report covering them all), made once in a
// temporary folder. Opening reads every family folder, parses the 4 000 cluster descriptors
// and checks the 4 000 report markers; nothing is written.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "analysis/store/file_system_model_tree.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr int kFamilies = 200;
constexpr int kClustersPerFamily = 20;

const fs::path& modelsFolder() {
  static const fs::path folder = [] {
    const fs::path path = fs::temp_directory_path() / ("orvane-bench-tree-" + std::to_string(::getpid()));
    fs::remove_all(path);
    FileSystemSimpleModelTree tree(path.wstring());
    for (int f = 0; f < kFamilies; ++f) {
      ModelFamily& family = *tree.createModel(L"Net" + std::to_wstring(f))->second;
      for (int c = 0; c < kClustersPerFamily; ++c) {
        auto definition = std::make_shared<SingleCluster>();
        definition->values.emplace(L"proto", Variant(c % 2 ? L"tcp" : L"udp"));
        definition->values.emplace(L"port", Variant(static_cast<std::int32_t>(1000 + c)));
        family.createCluster(definition, L"");
      }
    }
    return path;
  }();
  return folder;
}

void BM_OpenModelsFolder(benchmark::State& state) {
  const std::wstring folder = modelsFolder().wstring();
  std::size_t clusters = 0;
  for (auto _ : state) {
    FileSystemSimpleModelTree tree(folder);
    clusters = 0;
    for (auto& [name, family] : tree) clusters += family->modelCount();
    benchmark::DoNotOptimize(clusters);
  }
  if (clusters != static_cast<std::size_t>(kFamilies * kClustersPerFamily)) state.SkipWithError("clusters missing");
  state.counters["clusters"] = static_cast<double>(clusters);
}
BENCHMARK(BM_OpenModelsFolder)->Unit(benchmark::kMillisecond)->MinTime(2.0);

struct RemoveFolder {
  ~RemoveFolder() {
    std::error_code ignored;
    fs::remove_all(fs::temp_directory_path() / ("orvane-bench-tree-" + std::to_string(::getpid())), ignored);
  }
} removeFolderAtExit;

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
