// LIKE matching speed: the direct matchers of common shapes, the general matcher, and
// patterns with many "%" over long texts that nearly match (the case a backtracking matcher
// takes exponential time on; here the cost grows linearly with the text).
#include <benchmark/benchmark.h>

#include <string>

#include "analysis/filter/like_pattern.h"

namespace {

using orvane::LikePattern;

const std::wstring kText = L"Firewall rule 1042 dropped TCP packet from 10.0.0.7 to 192.168.1.20";

void BM_LikeShape(benchmark::State& state, const wchar_t* pattern) {
  const LikePattern compiled(pattern);
  for (auto _ : state) benchmark::DoNotOptimize(compiled.matches(kText));
}
BENCHMARK_CAPTURE(BM_LikeShape, exact, L"firewall rule 1042 dropped tcp packet from 10.0.0.7 to 192.168.1.20");
BENCHMARK_CAPTURE(BM_LikeShape, prefix, L"firewall%");
BENCHMARK_CAPTURE(BM_LikeShape, suffix, L"%.20");
BENCHMARK_CAPTURE(BM_LikeShape, contains, L"%DROPPED%");
BENCHMARK_CAPTURE(BM_LikeShape, general, L"f%rule [0-9][0-9]__ %tcp%from 10._.%");

// Thirty "%a" pieces, then a "b" that never comes anywhere, over a text of n letters a.
void BM_LikeManyPercentNoMatch(benchmark::State& state) {
  const std::wstring text(static_cast<std::size_t>(state.range(0)), L'a');
  std::wstring pattern;
  for (int i = 0; i < 30; ++i) pattern += L"%a";
  const LikePattern compiled(pattern + L"%b%");
  for (auto _ : state) benchmark::DoNotOptimize(compiled.matches(text));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LikeManyPercentNoMatch)->RangeMultiplier(4)->Range(64, 65536)->Complexity();

void BM_LikeCompile(benchmark::State& state) {
  for (auto _ : state) {
    LikePattern compiled(L"%[a-z]x_%y[^0-9]%z");
    benchmark::DoNotOptimize(compiled);
  }
}
BENCHMARK(BM_LikeCompile);

}  // namespace

BENCHMARK_MAIN();
