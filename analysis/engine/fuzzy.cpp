#include "analysis/engine/fuzzy.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <stdexcept>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "analysis/base/diagnostic_log.h"
#include "analysis/base/notificator.h"
#include "analysis/engine/parallel_for.h"

namespace orvane {

namespace {

// Normalised similarity of a and b from K(a, b) and the two diagonal values. An event whose
// own kernel is 0 (or a damaged value) has similarity 0, never a NaN or an infinity.
inline float similarity(std::int64_t a, std::int64_t b, float kab, float kaa, float kbb) noexcept {
  const float product = kaa * kbb;
  if (!(product > 0.0f) || !std::isfinite(product)) return 0.0f;
  if (a == b) return 1.0f;
  const float s = kab / std::sqrt(product);
  return std::isfinite(s) ? s : 0.0f;
}

// similarity() of two distinct events, written without branches so that a loop over many
// pairs runs in vector registers; the same operations give the same bits.
inline float similarityOfDistinct(float kab, float kaa, float kbb) noexcept {
  const float product = kaa * kbb;
  const bool usable = product > 0.0f && product <= FLT_MAX;
  const float s = kab / std::sqrt(usable ? product : 1.0f);
  return usable && s >= -FLT_MAX && s <= FLT_MAX ? s : 0.0f;
}

struct Level {
  float value;
  std::int64_t event;
};

// Heap order: the largest value on top; of two equal values the lower event index first, so
// that it is the one that enters the candidate map.
inline bool levelBelow(const Level& x, const Level& y) noexcept {
  return x.value < y.value || (x.value == y.value && x.event > y.event);
}

// What the search for the next basis event sees: the kernel, the training memberships, how
// well every event is covered by the events selected so far, and which those are.
struct BasisSearch {
  const SymmetricMatrix& kernel;
  DiagonalView diagonal;
  const std::vector<float>& memberships;
  const std::vector<float>& cover;
  const std::vector<char>& isSelected;
  float lambda;
  const INotificator* cancel;
};

// The score of a candidate from its levels (every event w with its level v >= bound, in any
// order), or 0 when it cannot reach bound: the levels of similarity it adds over the present
// cover, walked from the highest down while the memberships of the events at or above each
// level accumulate. Consumes levels.
double levelScore(const BasisSearch& search, double bound, std::vector<Level>& levels) {
  std::make_heap(levels.begin(), levels.end(), levelBelow);
  double score = 0.0, acc = 0.0;
  bool firstLevel = true;
  float lastValue = 0.0f;
  while (!levels.empty()) {
    std::pop_heap(levels.begin(), levels.end(), levelBelow);
    const Level level = levels.back();
    levels.pop_back();
    if (!firstLevel && level.value == lastValue) continue;  // the map keeps the first
    firstLevel = false;
    lastValue = level.value;
    const double v = level.value;
    if (v < bound || v < score) break;
    const double u = search.memberships[static_cast<std::size_t>(level.event)];
    acc = (search.lambda * acc + 1.0) * u + acc;
    score = std::max(score, std::min(v, acc));
  }
  return score;
}

struct Candidate {
  double score = 0.0;
  std::int64_t index = -1;  // -1: no candidate scores above 0
  bool stopped = false;
};

// v[k] = min(similarityOfDistinct(values[k], kcc[k], kww), limit) for k < count; returns
// whether any v[k] >= threshold. The vector forms make the same operations (so the same
// bits) several lanes at a time; the compiler keeps the scalar form's square root, which
// must be able to set errno, out of vector registers.
using DistinctLevels = bool (*)(const float* values, const float* kcc, float kww, float limit,
                                float threshold, std::int64_t count, float* v);

bool distinctLevelsTail(const float* values, const float* kcc, float kww, float limit,
                        float threshold, std::int64_t k, std::int64_t count, float* v) {
  bool any = false;
  for (; k < count; ++k) {
    const float s = similarityOfDistinct(values[k], kcc[k], kww);
    v[k] = s < limit ? s : limit;
    any = any || v[k] >= threshold;
  }
  return any;
}

#if defined(__SSE2__)
bool distinctLevels4(const float* values, const float* kcc, float kww, float limit, float threshold,
                     std::int64_t count, float* v) {
  const __m128 zero = _mm_setzero_ps(), largest = _mm_set1_ps(FLT_MAX), lowest = _mm_set1_ps(-FLT_MAX),
               one = _mm_set1_ps(1.0f), kbb = _mm_set1_ps(kww), cap = _mm_set1_ps(limit),
               floor = _mm_set1_ps(threshold);
  __m128 reached = zero;
  std::int64_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const __m128 product = _mm_mul_ps(_mm_loadu_ps(kcc + k), kbb);
    const __m128 usable = _mm_and_ps(_mm_cmpgt_ps(product, zero), _mm_cmple_ps(product, largest));
    const __m128 root = _mm_sqrt_ps(_mm_or_ps(_mm_and_ps(usable, product), _mm_andnot_ps(usable, one)));
    const __m128 ratio = _mm_div_ps(_mm_loadu_ps(values + k), root);
    const __m128 finite = _mm_and_ps(_mm_cmpge_ps(ratio, lowest), _mm_cmple_ps(ratio, largest));
    const __m128 level = _mm_min_ps(_mm_and_ps(ratio, _mm_and_ps(usable, finite)), cap);  // s < limit ? s : limit
    _mm_storeu_ps(v + k, level);
    reached = _mm_or_ps(reached, _mm_cmpge_ps(level, floor));
  }
  const bool any = _mm_movemask_ps(reached) != 0;
  return distinctLevelsTail(values, kcc, kww, limit, threshold, k, count, v) || any;
}

[[gnu::target("avx")]]
bool distinctLevels8(const float* values, const float* kcc, float kww, float limit, float threshold,
                     std::int64_t count, float* v) {
  const __m256 zero = _mm256_setzero_ps(), largest = _mm256_set1_ps(FLT_MAX),
               lowest = _mm256_set1_ps(-FLT_MAX), one = _mm256_set1_ps(1.0f), kbb = _mm256_set1_ps(kww),
               cap = _mm256_set1_ps(limit), floor = _mm256_set1_ps(threshold);
  __m256 reached = zero;
  std::int64_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256 product = _mm256_mul_ps(_mm256_loadu_ps(kcc + k), kbb);
    const __m256 usable = _mm256_and_ps(_mm256_cmp_ps(product, zero, _CMP_GT_OQ),
                                        _mm256_cmp_ps(product, largest, _CMP_LE_OQ));
    const __m256 root = _mm256_sqrt_ps(_mm256_blendv_ps(one, product, usable));
    const __m256 ratio = _mm256_div_ps(_mm256_loadu_ps(values + k), root);
    const __m256 finite = _mm256_and_ps(_mm256_cmp_ps(ratio, lowest, _CMP_GE_OQ),
                                        _mm256_cmp_ps(ratio, largest, _CMP_LE_OQ));
    const __m256 level = _mm256_min_ps(_mm256_and_ps(ratio, _mm256_and_ps(usable, finite)), cap);
    _mm256_storeu_ps(v + k, level);
    reached = _mm256_or_ps(reached, _mm256_cmp_ps(level, floor, _CMP_GE_OQ));
  }
  const bool any = _mm256_movemask_ps(reached) != 0;
  return distinctLevelsTail(values, kcc, kww, limit, threshold, k, count, v) || any;
}
#endif

DistinctLevels chooseDistinctLevels() {
#if defined(__SSE2__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx") ? distinctLevels8 : distinctLevels4;
#else
  return [](const float* values, const float* kcc, float kww, float limit, float threshold,
            std::int64_t count, float* v) {
    return distinctLevelsTail(values, kcc, kww, limit, threshold, 0, count, v);
  };
#endif
}

// The smallest float f with f >= bound exactly when a float v has static_cast<double>(v) >=
// bound, so that levels can be compared in float.
float floatThreshold(double bound) noexcept {
  float f = static_cast<float>(bound);
  if (static_cast<double>(f) < bound) f = std::nextafter(f, FLT_MAX);
  return f;
}

// Appends to levels[k] the level min(similarity, 1 - cover) of every event w at or above
// bound, for the unselected candidates first + k of a block of consecutive rows.
void collectLevels(const BasisSearch& search, std::int64_t first, std::int64_t count, double bound,
                   std::vector<Level>* levels) {
  static const DistinctLevels distinctLevels = chooseDistinctLevels();
  constexpr std::int64_t kRows = SymmetricMatrix::kVisitRows;
  const float* kcc = search.diagonal.values + first;
  const float threshold = floatThreshold(bound);
  bool open[kRows];
  for (std::int64_t k = 0; k < count; ++k) open[k] = !search.isSelected[static_cast<std::size_t>(first + k)];
  search.kernel.visitColumns(first, count, [&](std::int64_t w, const float* values) {
    const float kww = search.diagonal[w];
    const float limit = 1.0f - search.cover[static_cast<std::size_t>(w)];
    float v[kRows];
    if (w >= first && w < first + count) {
      for (std::int64_t k = 0; k < count; ++k) {
        const float s = similarity(first + k, w, values[k], kcc[k], kww);
        v[k] = s < limit ? s : limit;
      }
    } else if (!distinctLevels(values, kcc, kww, limit, threshold, count, v)) {
      return;
    }
    for (std::int64_t k = 0; k < count; ++k)
      if (open[k] && v[k] >= threshold) levels[k].push_back({v[k], w});
  });
}

// A bound to prune with from the first block on: the score of the unselected event of the
// highest membership (likely among the best). Any candidate's score is at most the best one,
// so the search still finds the best with its exact score; without it the first blocks on
// every core would keep and sort every level of their rows.
double seedBound(const BasisSearch& search) {
  const auto n = static_cast<std::int64_t>(search.cover.size());
  std::int64_t seed = -1;
  float top = 0.0f;
  for (std::int64_t m = 0; m < n; ++m) {
    const float u = search.memberships[static_cast<std::size_t>(m)];
    if (!search.isSelected[static_cast<std::size_t>(m)] && (seed < 0 || u > top)) {
      seed = m;
      top = u;
    }
  }
  if (seed < 0) return 0.0;
  std::vector<Level> levels;
  collectLevels(search, seed, 1, 0.0, &levels);
  return levelScore(search, 0.0, levels);
}

// The unselected event of the highest score, on all cores in blocks of consecutive rows.
// The shared bound only prunes levels that cannot reach it; the chosen event is the lowest
// index of the highest score whatever the order in which blocks run (see the header).
Candidate bestCandidate(const BasisSearch& search) {
  const auto n = static_cast<std::int64_t>(search.cover.size());
  const std::int64_t blockRows = SymmetricMatrix::kVisitRows;
  const std::int64_t blockCount = (n + blockRows - 1) / blockRows;
  std::atomic<double> sharedBest{seedBound(search)};
  std::atomic<bool> stopped{false};
  std::vector<Candidate> blockBest(static_cast<std::size_t>(blockCount));
  parallelFor(blockCount, [&](std::int64_t block) {
    if (stopped.load(std::memory_order_relaxed)) return;
    if (isAborted(search.cancel)) {
      stopped.store(true, std::memory_order_relaxed);
      return;
    }
    const std::int64_t first = block * blockRows;
    const std::int64_t count = std::min(blockRows, n - first);
    bool any = false;
    for (std::int64_t k = 0; k < count; ++k) any = any || !search.isSelected[static_cast<std::size_t>(first + k)];
    if (!any) return;
    std::vector<Level> levels[SymmetricMatrix::kVisitRows];
    collectLevels(search, first, count, sharedBest.load(std::memory_order_relaxed), levels);
    Candidate local;
    for (std::int64_t k = 0; k < count; ++k) {
      const std::int64_t m = first + k;
      if (search.isSelected[static_cast<std::size_t>(m)]) continue;
      const double bound = std::max(local.score, sharedBest.load(std::memory_order_relaxed));
      const double score = levelScore(search, bound, levels[k]);
      if (local.score < score) {
        local.score = score;
        local.index = m;
        double seen = sharedBest.load(std::memory_order_relaxed);
        while (seen < score && !sharedBest.compare_exchange_weak(seen, score, std::memory_order_relaxed)) {
        }
      }
    }
    blockBest[static_cast<std::size_t>(block)] = local;
  }, 4.0 * static_cast<double>(n) * static_cast<double>(n));
  Candidate best;
  best.stopped = stopped.load();
  for (const Candidate& c : blockBest)
    if (c.index >= 0 && best.score < c.score) {
      best.score = c.score;
      best.index = c.index;
    }
  return best;
}

}  // namespace

Fuzzy::Fuzzy(std::int64_t eventCount, std::int64_t basisEventCount, float precision,
             const SymmetricMatrix& kernel, const std::vector<float>& predefined,
             EventIndexList& basisOut, std::vector<float>& memberships, float& quadraticFormOut,
             float& etta, const INotificator* cancel)
    : Algorithm(eventCount, basisEventCount, precision, kernel, basisOut, memberships,
                quadraticFormOut, etta),
      predefined_(predefined), cancel_(cancel) {
  if (static_cast<std::int64_t>(predefined.size()) < eventCount)
    throw std::invalid_argument("There is not one predefined membership per training event");
}

bool Fuzzy::FindBasisEvents(float lambda, float etta, std::map<std::int64_t, float>& selected) {
  debugLog(L"++> FindBasisEvents: ENTER ... \n");
  const std::int64_t n = eventCount_;
  const auto nz = static_cast<std::size_t>(n);
  if (memberships_.size() < nz) memberships_.resize(nz, 0.0f);
  const DiagonalView diagonal = kernel_.diagonal();
  std::vector<float> cover(nz, 0.0f);
  std::vector<char> isSelected(nz, 0);
  for (const auto& entry : selected)
    if (entry.first >= 0 && entry.first < n) isSelected[static_cast<std::size_t>(entry.first)] = 1;
  const BasisSearch search{kernel_, diagonal, memberships_, cover, isSelected, lambda, cancel_};

  double allU2 = 0.0, allU4 = 0.0;
  for (std::size_t m = 0; m < nz; ++m) {
    const double u2 = static_cast<double>(memberships_[m]) * memberships_[m];
    allU2 += u2;
    allU4 += u2 * u2;
  }
  double selU2 = 0.0, selU4K = 0.0, crossSum = 0.0;
  double objective = 1e11;
  std::vector<float> bestRow(nz);

  for (;;) {
    if (isAborted(cancel_)) return false;
    const double previousObjective = objective;
    const Candidate best = bestCandidate(search);
    if (best.stopped) return false;
    if (best.index < 0) break;
    const std::int64_t bestIndex = best.index;

    // The chosen event covers every event as far as it is similar to it.
    kernel_.readRow(bestIndex, bestRow.data());
    const float kbb = diagonal[bestIndex];
    double sumSim = 0.0;
    for (std::int64_t m = 0; m < n; ++m) {
      const float s = similarity(bestIndex, m, bestRow[static_cast<std::size_t>(m)], kbb, diagonal[m]);
      sumSim += s;
      float& c = cover[static_cast<std::size_t>(m)];
      c = std::max(c, s);
    }
    const double ub = memberships_[static_cast<std::size_t>(bestIndex)];
    selU2 += ub * ub;
    selU4K += ub * ub * ub * ub * kbb;
    crossSum += allU4 * kbb;
    // Without membership mass among the selected events the objective is undefined; the
    // selection then goes on until the count is reached or no candidate scores.
    const bool defined = selU2 > 0.0 && allU2 > 0.0;
    if (defined) objective = selU4K / (selU2 * selU2) + etta - 2.0 * crossSum / (allU2 * selU2);
    selected[bestIndex] = static_cast<float>(sumSim);
    isSelected[static_cast<std::size_t>(bestIndex)] = 1;
    if (defined && std::fabs(objective - previousObjective) < precision_) break;
    if (basisEventCount_ > 0 && static_cast<std::int64_t>(selected.size()) >= basisEventCount_) break;
  }
  debugLog(L"++> FindBasisEvents: LEAVE: filtering completed \n");
  return true;
}

bool Fuzzy::FilterBasisEvents(std::int64_t& count, EventIndexList& basis, std::vector<float>& memberships) {
  debugLog(L"++> FilterBasisEvents: ENTER ... \n");
  std::vector<std::pair<float, std::int64_t>> order;
  order.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    float u = memberships[static_cast<std::size_t>(i)];
    if (std::isnan(u)) u = 0.0f;  // keeps the ordering strict
    order.emplace_back(u, i);
  }
  // Ascending membership; equal memberships stay in index order.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::int64_t drop = basisEventCount_ < count ? count - basisEventCount_ : 0;
  memberships.clear();
  for (std::size_t k = static_cast<std::size_t>(drop); k < order.size(); ++k) {
    if (isAborted(cancel_)) return false;
    memberships.push_back(order[k].first);
    basis.push_back(order[k].second);
  }
  count = basisEventCount_;
  debugLog(L"++> FilterBasisEvents: LEAVE: filtering completed \n");
  return true;
}

bool Fuzzy::run() {
  const std::int64_t n = eventCount_;
  const auto nz = static_cast<std::size_t>(n);
  if (memberships_.size() < nz) memberships_.resize(nz, 0.0f);
  if (basisEventCount_ < eventCount_) {
    const float lambda = CalcLambda();
    debugLog(L"CalcLambda returned %10.8f\n", static_cast<double>(lambda));
    std::map<std::int64_t, float> selected;
    if (!FindBasisEvents(lambda, etta_, selected)) return false;
    basisEventCount_ = 0;
    for (std::int64_t p = 0; p < n; ++p) {
      if (isAborted(cancel_)) return false;
      float& u = memberships_[static_cast<std::size_t>(p)];
      if (predefined_[static_cast<std::size_t>(p)] != 0.0f) {
        ++basisEventCount_;
      } else if (const auto it = selected.find(p); it != selected.end()) {
        u = std::sqrt(std::max(0.0f, it->second)) * u;
        ++basisEventCount_;
      } else {
        u = 0.0f;
      }
    }
  }
  basisOut_.clear();
  if (basisEventCount_ > 0 && basisEventCount_ < eventCount_) {
    if (!FilterBasisEvents(eventCount_, basisOut_, memberships_)) return false;
  } else {
    memberships_.resize(nz);
    basisOut_.resize(nz);
    for (std::int64_t p = 0; p < n; ++p) basisOut_[static_cast<std::size_t>(p)] = p;
  }
  double sumOfSquares = 0.0;
  for (float& u : memberships_) {
    u = u * u;
    sumOfSquares += u;
  }
  if (sumOfSquares > 0.0 && std::isfinite(sumOfSquares)) {
    for (float& u : memberships_) u = static_cast<float>(u / sumOfSquares);
  } else if (!memberships_.empty()) {
    // No membership mass at all: the centre is the plain mean of the basis events.
    const float equal = 1.0f / static_cast<float>(memberships_.size());
    std::fill(memberships_.begin(), memberships_.end(), equal);
  }
  quadraticFormOut_ = kernelBilinearForm(basisOut_, memberships_, memberships_, kernel_);
  return true;
}

bool runFuzzyLearning(coordOpt& optimiser, Fuzzy& fuzzy) {
  const bool optimised = optimiser();
  // As the training run expects, Fuzzy runs even after a stop; it ends at its first test.
  const bool learnt = fuzzy.run();
  return optimised && learnt;
}

}  // namespace orvane
