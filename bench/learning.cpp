// Training costs: the kernel-matrix fill, a whole Fuzzy training, Principal Events and the
// decompositions. peak_MB is the resident-set high-water mark of the process during one
// benchmark (the mark is reset when the benchmark starts, before its events are built), so it
// includes the events, the matrix and every working array.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "analysis/engine/compiled_event.h"
#include "analysis/engine/coord_opt.h"
#include "analysis/engine/fuzzy.h"
#include "analysis/engine/kernel_calculator.h"
#include "analysis/engine/model_statistics.h"
#include "analysis/engine/parallel_for.h"
#include "analysis/engine/principal_events.h"
#include "analysis/engine/string_matrix.h"
#include "analysis/engine/svd.h"
#include "analysis/runs/cluster_learning.h"
#include "bench/peak_memory.h"
#include "tests/analysis/engine/mixed_kernel_fixture.h"

namespace orvane {
namespace {

using bench::peakMegabytes;
using bench::resetPeak;

using testing::mixedColumnEvents;
using Model = testing::MixedColumnModel;

CompiledEventList makeEvents(std::int64_t n, int rows) { return mixedColumnEvents(n, rows, 42); }

void BM_KernelMatrixFill(benchmark::State& state) {
  resetPeak();
  const std::int64_t n = state.range(0);
  const int rows = static_cast<int>(state.range(1));
  Model model;
  const CompiledEventList events = makeEvents(n, rows);
  MultiplicativeKernelType kernel(true, 0);
  KernelCalculator calculator(model.columns, model.statistics, kernel, false);
  for (auto _ : state) {
    SymmetricMatrix matrix(n);
    calculator.fillMatrix(events, matrix);
    benchmark::DoNotOptimize(matrix.diagonalData());
  }
  state.counters["peak_MB"] = peakMegabytes();
  state.counters["pairs_per_s"] = benchmark::Counter(
      static_cast<double>(n) * static_cast<double>(n + 1) / 2.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_KernelMatrixFill)->Args({2000, 1})->Args({5000, 1})->Args({10000, 1})->Args({5000, 3})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// Kernel matrix, coordinate optimisation (100 iterations at most), Fuzzy selection of 50 basis
// events, pruning and chart axes.
void BM_FuzzyTraining(benchmark::State& state) {
  resetPeak();
  const std::int64_t n = state.range(0);
  Model model;
  const CompiledEventList events = makeEvents(n, 1);
  MultiplicativeKernelType kernel(true, 0);
  KernelCalculator calculator(model.columns, model.statistics, kernel, false);
  LearningSettings settings;
  settings.basisEventCount = 50;
  std::size_t basisCount = 0;
  for (auto _ : state) {
    SymmetricMatrix matrix(n);
    calculator.fillMatrix(events, matrix);
    const std::optional<LearningResults> results =
        learnFromKernelMatrix(matrix, std::vector<float>(static_cast<std::size_t>(n), 0.0f), settings);
    basisCount = results ? results->basisEventIndices.size() : 0;
  }
  state.counters["peak_MB"] = peakMegabytes();
  state.counters["basis"] = static_cast<double>(basisCount);
}
BENCHMARK(BM_FuzzyTraining)->Arg(2000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The kernel matrix of n one-row events, filled once for benchmarks that only read it.
struct FilledMatrix {
  explicit FilledMatrix(std::int64_t n) : events(makeEvents(n, 1)), matrix(n) {
    MultiplicativeKernelType kernel(true, 0);
    KernelCalculator calculator(model.columns, model.statistics, kernel, false);
    calculator.fillMatrix(events, matrix);
  }
  Model model;
  CompiledEventList events;
  SymmetricMatrix matrix;
};

// Coordinate optimisation and Principal Events with 50 basis events asked for, on a filled
// matrix (the fill is timed above).
void BM_PrincipalEvents(benchmark::State& state) {
  resetPeak();
  const std::int64_t n = state.range(0);
  const FilledMatrix filled(n);
  const SymmetricMatrix& matrix = filled.matrix;
  std::size_t basisCount = 0;
  for (auto _ : state) {
    std::vector<float> predefined(static_cast<std::size_t>(n), 0.0f), memberships, distances;
    EventIndexList basis;
    float etta = 0, q = 0;
    coordOpt optimiser({.eventCount = n, .precision = 0.001f * 0.001f, .kernel = matrix,
                        .predefined = predefined, .ettaOut = etta, .memberships = memberships,
                        .maxIterations = 100, .distances = distances});
    PrincipalEvents pe({.eventCount = n, .basisEventCount = 50, .precision = 0.001f, .kernel = matrix,
                        .basisOut = basis, .memberships = memberships, .quadraticFormOut = q, .etta = etta});
    runPrincipalEventsLearning(optimiser, pe);
    basisCount = basis.size();
  }
  state.counters["peak_MB"] = peakMegabytes();
  state.counters["basis"] = static_cast<double>(basisCount);
}
BENCHMARK(BM_PrincipalEvents)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One pass over the packed kernel matrix, against the machine's limit in the same run:
//   kind 0  the limit: the packed triangle's floats summed on all cores (plain reads of an
//           array of the matrix's size, 16 sums a thread so that only memory bounds it);
//   kind 1  a coordinate optimisation pass (the matrix-vector product of every iteration);
//   kind 2  a Principal Events selection step: every candidate's weighted distance sum
//           (Principal Events asked for one basis event; its other work is a few rows);
//   kind 3  a Fuzzy basis search step: every candidate's levels and score (Fuzzy's search
//           asked for one basis event, with the memberships of a coordinate optimisation);
//   kind 4  every row expanded into a buffer, 16 consecutive rows at a time, in 256 chunks
//           on all cores (how both scorings read the matrix before they visited blocks of
//           rows column by column).
//   kind 5  the limit's reads in the passes' order: the floats summed eight consecutive rows
//           side by side (eight streams a row apart, as the product and the scorings read
//           them), in 256 blocks of rows on all cores. The gap to kind 0 is what the order
//           of the reads alone costs.
// GB/s counts the matrix's bytes once per pass.
void BM_MatrixPass(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const int kind = static_cast<int>(state.range(1));
  const FilledMatrix filled(n);
  // threads 0: every core.
  const ParallelThreadLimit threads(state.range(2) > 0 ? static_cast<unsigned>(state.range(2)) : 1000000u);
  const SymmetricMatrix& matrix = filled.matrix;
  const std::int64_t packed = n * (n - 1) / 2;
  std::vector<double> x(static_cast<std::size_t>(n), 0.25), y(static_cast<std::size_t>(n));
  std::vector<double> workspace;  // kept across passes, as a training keeps it across its steps
  std::vector<float> predefined(static_cast<std::size_t>(n), 0.0f), memberships, distances;
  float etta = 0;
  if (kind == 2 || kind == 3) {
    coordOpt optimiser({.eventCount = n, .precision = 0.001f * 0.001f, .kernel = matrix,
                        .predefined = predefined, .ettaOut = etta, .memberships = memberships,
                        .maxIterations = 100, .distances = distances});
    optimiser();
  }
  for (auto _ : state) {
    if (kind == 0) {
      constexpr std::int64_t kBlocks = 256;
      std::vector<float> sums(kBlocks, 0.0f);
      const float* data = matrix.upperRow(0);
      parallelFor(kBlocks, [&](std::int64_t b) {
        const std::int64_t first = packed * b / kBlocks, last = packed * (b + 1) / kBlocks;
        float acc[16] = {};
        std::int64_t i = first;
        for (; i + 16 <= last; i += 16)
          for (int k = 0; k < 16; ++k) acc[k] += data[i + k];
        for (; i < last; ++i) acc[0] += data[i];
        float total = 0.0f;
        for (float a : acc) total += a;
        sums[static_cast<std::size_t>(b)] = total;
      });
      benchmark::DoNotOptimize(sums.data());
    } else if (kind == 1) {
      matrix.multiply(x, y, workspace);
      benchmark::DoNotOptimize(y.data());
    } else if (kind == 2) {
      std::vector<float> weights = memberships;
      EventIndexList basis;
      float q = 0, e = etta;
      PrincipalEvents pe({.eventCount = n, .basisEventCount = 1, .precision = 0.001f, .kernel = matrix,
                          .basisOut = basis, .memberships = weights, .quadraticFormOut = q, .etta = e,
                          .workspace = &workspace});
      pe.run();
      benchmark::DoNotOptimize(basis.data());
    } else if (kind == 3) {
      std::vector<float> weights = memberships;
      EventIndexList basis;
      float q = 0, e = etta;
      Fuzzy fuzzy({.eventCount = n, .basisEventCount = 1, .precision = 0.001f, .kernel = matrix,
                   .predefined = predefined, .basisOut = basis, .memberships = weights, .quadraticFormOut = q,
                   .etta = e});
      std::map<std::int64_t, float> selected;
      fuzzy.FindBasisEvents(fuzzy.CalcLambda(), etta, selected);
      benchmark::DoNotOptimize(selected.size());
    } else if (kind == 5) {
      constexpr std::int64_t kBlocks = 256, kRows = 8;
      const std::vector<std::int64_t> starts = equalWorkRowBlocks(n, kBlocks);
      std::vector<float> sums(kBlocks, 0.0f);
      parallelFor(kBlocks, [&](std::int64_t b) {
        float acc[kRows][8] = {};
        const std::int64_t last = starts[static_cast<std::size_t>(b) + 1];
        std::int64_t a = starts[static_cast<std::size_t>(b)];
        for (; a + kRows <= last; a += kRows) {
          const float* tail[kRows];  // tail[r][t]: K(a + r, a + kRows + t)
          for (std::int64_t r = 0; r < kRows; ++r) tail[r] = matrix.upperRow(a + r) + (kRows - r - 1);
          const std::int64_t len = n - a - kRows;
          for (std::int64_t t = 0; t + 8 <= len; t += 8)
            for (std::int64_t r = 0; r < kRows; ++r)
              for (int k = 0; k < 8; ++k) acc[r][k] += tail[r][t + k];
        }
        float total = 0.0f;
        for (const auto& row : acc)
          for (float v : row) total += v;
        sums[static_cast<std::size_t>(b)] = total;
      });
      benchmark::DoNotOptimize(sums.data());
    } else {
      constexpr std::int64_t kChunks = 256, kRows = 16;
      std::vector<float> sums(kChunks, 0.0f);
      parallelFor(kChunks, [&](std::int64_t chunk) {
        std::vector<float> rows(static_cast<std::size_t>(kRows * n));
        float total = 0.0f;
        const std::int64_t last = n * (chunk + 1) / kChunks;
        for (std::int64_t r = n * chunk / kChunks; r < last; r += kRows) {
          const std::int64_t count = std::min(kRows, last - r);
          matrix.readRows(r, count, rows.data());
          for (std::int64_t k = 0; k < count; ++k) total += rows[static_cast<std::size_t>(k * n + (r + k) / 2)];
        }
        sums[static_cast<std::size_t>(chunk)] = total;
      }, 4.0 * static_cast<double>(n) * static_cast<double>(n));
      benchmark::DoNotOptimize(sums.data());
    }
  }
  state.counters["GB/s"] = benchmark::Counter(static_cast<double>(packed + n) * 4.0 / 1e9,
                                              benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MatrixPass)->ArgNames({"n", "kind", "threads"})->ArgsProduct({{10000, 20000}, {0, 1, 2, 3, 4, 5}, {0}})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
// The same passes on one core, for the cost of the arithmetic without the memory's limit.
BENCHMARK(BM_MatrixPass)->ArgNames({"n", "kind", "threads"})->ArgsProduct({{10000}, {0, 1, 2, 3, 4, 5}, {1}})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<float> randomPacked(std::int64_t m) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> packed(static_cast<std::size_t>(m * (m + 1) / 2));
  for (float& v : packed) v = dist(rng);
  return packed;
}

void BM_EigenDecomposition(benchmark::State& state) {
  const std::int64_t m = state.range(0);
  const std::vector<float> packed = randomPacked(m);
  for (auto _ : state) {
    SVDSymm d(m, SVD::kWorkingMatrix | SVD::kLeftVectors);
    benchmark::DoNotOptimize(d.decomposePacked(packed));
  }
}
BENCHMARK(BM_EigenDecomposition)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_SingularValueDecomposition(benchmark::State& state) {
  const std::int64_t m = state.range(0);
  const std::vector<float> packed = randomPacked(m);
  for (auto _ : state) {
    SVD2 d(m, m, FLT_EPSILON, 15);
    benchmark::DoNotOptimize(d.decomposePacked(packed));
  }
}
BENCHMARK(BM_SingularValueDecomposition)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
