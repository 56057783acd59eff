#include "analysis/engine/fuzzy.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "analysis/base/diagnostic_log.h"
#include "analysis/base/notificator.h"
#include "analysis/engine/fuzzy_pair_levels.h"
#include "analysis/engine/parallel_for.h"

namespace orvane {

namespace {

// Normalised similarity of a and b from K(a, b) and the two diagonal values. An event whose
// own kernel is 0 (or a damaged value) has similarity 0, never a NaN or an infinity. The pair
// levels (fuzzy_pair_levels.cpp) compute it for distinct events to the same bits.
inline float similarity(std::int64_t a, std::int64_t b, float kab, float kaa, float kbb) noexcept {
  const float product = kaa * kbb;
  if (!(product > 0.0f) || !std::isfinite(product)) return 0.0f;
  if (a == b) return 1.0f;
  const float s = kab / std::sqrt(product);
  return std::isfinite(s) ? s : 0.0f;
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
double levelScore(const BasisSearch& search, double bound, Level* begin, Level* end) {
  std::make_heap(begin, end, levelBelow);
  double score = 0.0, acc = 0.0;
  bool firstLevel = true;
  float lastValue = 0.0f;
  while (begin != end) {
    std::pop_heap(begin, end, levelBelow);
    const Level level = *--end;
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

double levelScore(const BasisSearch& search, double bound, std::vector<Level>& levels) {
  return levelScore(search, bound, levels.data(), levels.data() + levels.size());
}

struct Candidate {
  double score = 0.0;
  std::int64_t index = -1;  // -1: no candidate scores above 0
  bool stopped = false;
};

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
  const PairLevels levelsOfColumn = choosePairLevels<false>();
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
    } else if (!levelsOfColumn(values, kcc, kww, nullptr, limit, threshold, count, nullptr, v)) {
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

// Scores the unselected events first .. last - 1 in ascending order from their levels
// (levelsOf(m): the range of m's levels, which the scoring consumes), each pruned with the
// larger of the best score so far and the shared bound, which it raises. Returns the first
// of the highest scores (index -1 when none is above 0).
template <class LevelsOf>
Candidate scoreCandidates(const BasisSearch& search, std::int64_t first, std::int64_t last,
                          std::atomic<double>& sharedBest, LevelsOf&& levelsOf) {
  Candidate local;
  for (std::int64_t m = first; m < last; ++m) {
    if (search.isSelected[static_cast<std::size_t>(m)]) continue;
    const double bound = std::max(local.score, sharedBest.load(std::memory_order_relaxed));
    const auto [begin, end] = levelsOf(m);
    const double score = levelScore(search, bound, begin, end);
    if (local.score < score) {
      local.score = score;
      local.index = m;
      double seen = sharedBest.load(std::memory_order_relaxed);
      while (seen < score && !sharedBest.compare_exchange_weak(seen, score, std::memory_order_relaxed)) {
      }
    }
  }
  return local;
}

// The first of the highest scores of consecutive ranges of events, taken in range order.
Candidate firstBest(const std::vector<Candidate>& ranges) {
  Candidate best;
  for (const Candidate& c : ranges)
    if (c.index >= 0 && best.score < c.score) {
      best.score = c.score;
      best.index = c.index;
    }
  return best;
}

// The unselected event of the highest score, on all cores in blocks of consecutive rows
// visited column by column (each stored element read twice, for each of its events), from
// the bound seed. The shared bound only prunes levels that cannot reach it; the chosen event
// is the lowest index of the highest score whatever the order in which blocks run (see the
// header).
Candidate bestCandidateByBlocks(const BasisSearch& search, double seed) {
  const auto n = static_cast<std::int64_t>(search.cover.size());
  const std::int64_t blockRows = SymmetricMatrix::kVisitRows;
  const std::int64_t blockCount = (n + blockRows - 1) / blockRows;
  std::atomic<double> sharedBest{seed};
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
    blockBest[static_cast<std::size_t>(block)] =
        scoreCandidates(search, first, first + count, sharedBest, [&](std::int64_t m) {
          std::vector<Level>& own = levels[m - first];
          return std::pair{own.data(), own.data() + own.size()};
        });
  }, 4.0 * static_cast<double>(n) * static_cast<double>(n));
  Candidate best = firstBest(blockBest);
  best.stopped = stopped.load();
  return best;
}

// The levels at or above a bound that one block of rows gives: those of its own rows'
// candidates (the columns after each row and the diagonal) and those it gives the
// candidates of the later columns.
struct BlockLevels {
  std::vector<Level> own;
  std::vector<std::size_t> ownEnd;  // the own levels of row first + i end at ownEnd[i]
  std::vector<std::pair<std::int64_t, Level>> given;
};

// Fills block for the rows first .. last - 1, reading each stored element once for both of
// its events (the similarity of a pair is the same both ways, bit for bit). False when the
// block would hold more than budget levels.
bool collectPairLevels(const BasisSearch& search, const float* limits, std::int64_t first, std::int64_t last,
                       float threshold, std::size_t budget, BlockLevels& block) {
  const PairLevels levelsOfRow = choosePairLevels<true>();
  constexpr std::int64_t kStretch = 256;
  const SymmetricMatrix& kernel = search.kernel;
  const std::int64_t n = kernel.size();
  const float* diagonal = search.diagonal.values;
  float toB[kStretch], toA[kStretch];
  for (std::int64_t a = first; a < last; ++a) {
    const float kaa = diagonal[a], limitA = limits[a];
    const bool openA = !search.isSelected[static_cast<std::size_t>(a)];
    if (openA) {
      const float s = similarity(a, a, kaa, kaa, kaa);
      const float v = s < limitA ? s : limitA;
      if (v >= threshold) block.own.push_back({v, a});
    }
    const float* row = kernel.upperRow(a);
    for (std::int64_t t0 = a + 1; t0 < n; t0 += kStretch) {
      const std::int64_t count = std::min(kStretch, n - t0);
      if (!levelsOfRow(row + (t0 - a - 1), diagonal + t0, kaa, limits + t0, limitA, threshold, count, toB, toA))
        continue;
      for (std::int64_t t = 0; t < count; ++t) {
        const std::int64_t b = t0 + t;
        if (openA && toB[t] >= threshold) block.own.push_back({toB[t], b});
        if (toA[t] >= threshold && !search.isSelected[static_cast<std::size_t>(b)])
          block.given.push_back({b, Level{toA[t], a}});
      }
    }
    block.ownEnd.push_back(block.own.size());
    if (block.own.size() + block.given.size() > budget) return false;
  }
  return true;
}

// The unselected event of the highest score: the packed triangle read once on all cores,
// keeping the levels at or above the seed bound of every candidate, then the candidates
// scored on all cores. When the seed prunes too little for the levels to stay small (more
// than 64 a candidate on average), the search visits blocks of rows instead, which keeps a
// few rows' levels at a time. Either way the chosen event is the lowest index of the highest
// score.
Candidate bestCandidate(const BasisSearch& search) {
  const auto n = static_cast<std::int64_t>(search.cover.size());
  const auto nz = static_cast<std::size_t>(n);
  const double seed = seedBound(search);
  if (isAborted(search.cancel)) return Candidate{0.0, -1, true};
  std::vector<float> limits(nz);
  for (std::size_t w = 0; w < nz; ++w) limits[w] = 1.0f - search.cover[w];
  const float threshold = floatThreshold(seed);
  const std::int64_t blockCount = std::min<std::int64_t>(n, 64);
  const std::vector<std::int64_t> starts = equalWorkRowBlocks(n, blockCount);
  const std::size_t budget = nz * 64 / static_cast<std::size_t>(blockCount) + 4096;
  std::vector<BlockLevels> blocks(static_cast<std::size_t>(blockCount));
  std::atomic<bool> overflow{false}, stopped{false};
  parallelFor(blockCount, [&](std::int64_t b) {
    if (overflow.load(std::memory_order_relaxed) || stopped.load(std::memory_order_relaxed)) return;
    if (isAborted(search.cancel)) {
      stopped.store(true, std::memory_order_relaxed);
      return;
    }
    const std::int64_t first = starts[static_cast<std::size_t>(b)], last = starts[static_cast<std::size_t>(b) + 1];
    if (!collectPairLevels(search, limits.data(), first, last, threshold, budget, blocks[static_cast<std::size_t>(b)]))
      overflow.store(true, std::memory_order_relaxed);
  }, 2.0 * static_cast<double>(n) * static_cast<double>(n));
  if (stopped.load()) return Candidate{0.0, -1, true};
  if (overflow.load()) {
    blocks.clear();
    return bestCandidateByBlocks(search, seed);
  }

  // Every candidate's levels side by side: its own row's, then those given by earlier rows.
  std::vector<std::size_t> offset(nz + 1, 0);
  for (std::int64_t b = 0; b < blockCount; ++b) {
    const BlockLevels& block = blocks[static_cast<std::size_t>(b)];
    std::size_t previous = 0;
    for (std::int64_t a = starts[static_cast<std::size_t>(b)]; a < starts[static_cast<std::size_t>(b) + 1]; ++a) {
      const std::size_t end = block.ownEnd[static_cast<std::size_t>(a - starts[static_cast<std::size_t>(b)])];
      offset[static_cast<std::size_t>(a) + 1] += end - previous;
      previous = end;
    }
    for (const auto& [c, level] : block.given) ++offset[static_cast<std::size_t>(c) + 1];
  }
  for (std::size_t c = 0; c < nz; ++c) offset[c + 1] += offset[c];
  std::vector<Level> levels(offset[nz]);
  {
    std::vector<std::size_t> fill(offset.begin(), offset.end() - 1);
    for (std::int64_t b = 0; b < blockCount; ++b) {
      const BlockLevels& block = blocks[static_cast<std::size_t>(b)];
      std::size_t previous = 0;
      for (std::int64_t a = starts[static_cast<std::size_t>(b)]; a < starts[static_cast<std::size_t>(b) + 1]; ++a) {
        const std::size_t end = block.ownEnd[static_cast<std::size_t>(a - starts[static_cast<std::size_t>(b)])];
        std::copy(block.own.begin() + static_cast<std::ptrdiff_t>(previous),
                  block.own.begin() + static_cast<std::ptrdiff_t>(end), levels.begin() + static_cast<std::ptrdiff_t>(fill[static_cast<std::size_t>(a)]));
        fill[static_cast<std::size_t>(a)] += end - previous;
        previous = end;
      }
      for (const auto& [c, level] : block.given) levels[fill[static_cast<std::size_t>(c)]++] = level;
    }
  }
  blocks.clear();

  const std::int64_t chunkCount = std::min<std::int64_t>(n, 256);
  std::atomic<double> sharedBest{seed};
  std::vector<Candidate> chunkBest(static_cast<std::size_t>(chunkCount));
  parallelFor(chunkCount, [&](std::int64_t chunk) {
    chunkBest[static_cast<std::size_t>(chunk)] = scoreCandidates(
        search, n * chunk / chunkCount, n * (chunk + 1) / chunkCount, sharedBest, [&](std::int64_t m) {
          return std::pair{levels.data() + offset[static_cast<std::size_t>(m)],
                           levels.data() + offset[static_cast<std::size_t>(m) + 1]};
        });
  }, static_cast<double>(levels.size()) * 16.0);
  return firstBest(chunkBest);
}

}  // namespace

Fuzzy::Fuzzy(const Options& options)
    : Algorithm(options.eventCount, options.basisEventCount, options.precision, options.kernel,
                options.basisOut, options.memberships, options.quadraticFormOut, options.etta),
      predefined_(options.predefined), cancel_(options.cancel) {
  if (static_cast<std::int64_t>(predefined_.size()) < eventCount_)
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
