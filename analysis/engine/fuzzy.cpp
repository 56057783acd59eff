#include "analysis/engine/fuzzy.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <utility>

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

struct Level {
  float value;
  std::int64_t event;
};

// Heap order: the largest value on top; of two equal values the lower event index first, so
// that it is the one that enters the candidate map.
inline bool levelBelow(const Level& x, const Level& y) noexcept {
  return x.value < y.value || (x.value == y.value && x.event > y.event);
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

  double allU2 = 0.0, allU4 = 0.0;
  for (std::size_t m = 0; m < nz; ++m) {
    const double u2 = static_cast<double>(memberships_[m]) * memberships_[m];
    allU2 += u2;
    allU4 += u2 * u2;
  }
  double selU2 = 0.0, selU4K = 0.0, crossSum = 0.0;
  double objective = 1e11;
  const std::int64_t chunkCount = std::min<std::int64_t>(n, 256);
  std::vector<float> bestRow(nz);

  for (;;) {
    if (isAborted(cancel_)) return false;
    const double previousObjective = objective;

    // Scores of all candidates, in chunks of consecutive indices. The shared bound only
    // prunes levels that cannot reach it; the chosen event is the lowest index of the highest
    // score whatever the order in which chunks run (see the header).
    std::atomic<double> sharedBest{0.0};
    std::atomic<bool> stopped{false};
    std::vector<std::pair<double, std::int64_t>> chunkBest(static_cast<std::size_t>(chunkCount), {0.0, -1});
    parallelFor(chunkCount, [&](std::int64_t chunk) {
      const std::int64_t first = n * chunk / chunkCount;
      const std::int64_t last = n * (chunk + 1) / chunkCount;
      RowBlockReader rows(kernel_);
      std::vector<Level> levels;
      levels.reserve(nz);
      double localBest = 0.0;
      std::int64_t localIndex = -1;
      for (std::int64_t m = first; m < last; ++m) {
        if (isSelected[static_cast<std::size_t>(m)]) continue;
        if (stopped.load(std::memory_order_relaxed)) return;
        if (isAborted(cancel_)) {
          stopped.store(true, std::memory_order_relaxed);
          return;
        }
        const double bound = std::max(localBest, sharedBest.load(std::memory_order_relaxed));
        const float* row = rows.row(m);
        const float kmm = diagonal[m];
        levels.clear();
        for (std::int64_t w = 0; w < n; ++w) {
          const float s = similarity(m, w, row[static_cast<std::size_t>(w)], kmm, diagonal[w]);
          const float limit = 1.0f - cover[static_cast<std::size_t>(w)];
          const float v = s < limit ? s : limit;
          if (static_cast<double>(v) >= bound) levels.push_back({v, w});
        }
        std::make_heap(levels.begin(), levels.end(), levelBelow);
        double score = 0.0, acc = 0.0;
        bool first_level = true;
        float lastValue = 0.0f;
        while (!levels.empty()) {
          std::pop_heap(levels.begin(), levels.end(), levelBelow);
          const Level level = levels.back();
          levels.pop_back();
          if (!first_level && level.value == lastValue) continue;  // the map keeps the first
          first_level = false;
          lastValue = level.value;
          const double v = level.value;
          if (v < bound || v < score) break;
          const double u = memberships_[static_cast<std::size_t>(level.event)];
          acc = (lambda * acc + 1.0) * u + acc;
          score = std::max(score, std::min(v, acc));
        }
        if (localBest < score) {
          localBest = score;
          localIndex = m;
          double seen = sharedBest.load(std::memory_order_relaxed);
          while (seen < score && !sharedBest.compare_exchange_weak(seen, score, std::memory_order_relaxed)) {
          }
        }
      }
      chunkBest[static_cast<std::size_t>(chunk)] = {localBest, localIndex};
    }, 4.0 * static_cast<double>(n) * static_cast<double>(n));
    if (stopped.load()) return false;
    double best = 0.0;
    std::int64_t bestIndex = -1;
    for (const auto& [score, index] : chunkBest)
      if (index >= 0 && best < score) {
        best = score;
        bestIndex = index;
      }
    if (bestIndex < 0) break;  // no candidate scores above 0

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
