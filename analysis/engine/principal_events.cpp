#include "analysis/engine/principal_events.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "analysis/base/diagnostic_log.h"
#include "analysis/base/notificator.h"
#include "analysis/engine/parallel_for.h"
#include "analysis/engine/svd.h"

namespace orvane {

PrincipalEvents::PrincipalEvents(std::int64_t eventCount, std::int64_t basisEventCount,
                                 float precision, const SymmetricMatrix& kernel,
                                 EventIndexList& basisOut, std::vector<float>& memberships,
                                 float& quadraticFormOut, float& etta,
                                 const INotificator* cancel, float factor)
    : Algorithm(eventCount, basisEventCount, precision, kernel, basisOut, memberships,
                quadraticFormOut, etta),
      minDecrease_(precision * factor), cancel_(cancel) {}

bool PrincipalEvents::run() {
  const auto n = static_cast<std::size_t>(eventCount_);
  u2_ = std::move(memberships_);
  memberships_.clear();
  u2_.resize(n, 0.0f);
  for (float& u : u2_) u = u * u;
  basisOut_.clear();
  if (!select()) return false;
  if (!solveWeights()) return false;
  quadraticFormOut_ = kernelBilinearForm(basisOut_, memberships_, memberships_, kernel_);
  return computeEtta();
}

namespace {

// sums[k] = sum over the candidates f, ascending, of min(dist(first + k, f), nearest[f]) u2[f],
// dist(c, f) = K(c, c) - 2 K(c, f) + K(f, f) (0 for f = c), for the rows first .. first +
// count - 1 (count <= SymmetricMatrix::kVisitRows). Every sum gets its terms in that order,
// as a candidate-by-candidate search adds them. Compiled for AVX2 too where the processor
// has it: the same operations in the same order, so the same bits.
[[gnu::target_clones("avx2", "default")]]
void nearestDistanceSums(const SymmetricMatrix& kernel, std::int64_t first, std::int64_t count,
                         const std::vector<char>& isCandidate, const std::vector<float>& nearest,
                         const std::vector<float>& u2, double* sums) {
  const DiagonalView diagonal = kernel.diagonal();
  constexpr std::int64_t kRows = SymmetricMatrix::kVisitRows;
  double acc[kRows] = {};
  const float* kcc = diagonal.values + first;
  kernel.visitColumns(first, count, [&](std::int64_t f, const float* values) {
    if (!isCandidate[static_cast<std::size_t>(f)]) return;
    const float nf = nearest[static_cast<std::size_t>(f)];
    const double uf = u2[static_cast<std::size_t>(f)];
    const float kff = diagonal[f];
    if (f >= first && f < first + count) {
      for (std::int64_t k = 0; k < count; ++k) {
        const float d = first + k == f ? 0.0f : kcc[k] - 2.0f * values[k] + kff;
        acc[k] += static_cast<double>(std::min(d, nf)) * uf;
      }
      return;
    }
    for (std::int64_t k = 0; k < count; ++k) {
      const float d = kcc[k] - 2.0f * values[k] + kff;
      acc[k] += static_cast<double>(std::min(d, nf)) * uf;
    }
  });
  for (std::int64_t k = 0; k < count; ++k) sums[k] = acc[k];
}

}  // namespace

bool PrincipalEvents::select() {
  const std::int64_t n = eventCount_;
  const auto nz = static_cast<std::size_t>(n);
  const DiagonalView diagonal = kernel_.diagonal();
  std::vector<float> nearest(nz, FLT_MAX);  // dist_f to the nearest chosen event
  std::vector<std::int64_t> candidates(nz);
  for (std::int64_t i = 0; i < n; ++i) candidates[static_cast<std::size_t>(i)] = i;
  std::vector<char> isCandidate(nz, 1);
  std::vector<double> sums(nz, 0.0);
  std::vector<float> bestRow(nz);
  const std::int64_t chunkCount = std::min<std::int64_t>(n, 256);
  const std::int64_t blockRows = SymmetricMatrix::kVisitRows;
  const std::int64_t blockCount = (n + blockRows - 1) / blockRows;

  for (std::int64_t step = 0; step < basisEventCount_ && !candidates.empty(); ++step) {
    if (isAborted(cancel_)) return false;
    // Weighted sum of the distances to the nearest chosen event if c were chosen, for every
    // candidate c, over the candidates f in ascending order. Blocks of consecutive rows are
    // visited column by column, so each sum gets its terms in that order on any thread.
    std::atomic<bool> stopped{false};
    parallelFor(blockCount, [&](std::int64_t block) {
      if (stopped.load(std::memory_order_relaxed)) return;
      if (isAborted(cancel_)) {
        stopped.store(true, std::memory_order_relaxed);
        return;
      }
      const std::int64_t first = block * blockRows;
      const std::int64_t count = std::min(blockRows, n - first);
      bool any = false;
      for (std::int64_t k = 0; k < count; ++k) any = any || isCandidate[static_cast<std::size_t>(first + k)];
      if (!any) return;
      nearestDistanceSums(kernel_, first, count, isCandidate, nearest, u2_, sums.data() + first);
    }, 3.0 * static_cast<double>(n) * static_cast<double>(n));
    if (stopped.load()) return false;
    // The lowest candidate of the smallest sum, chosen as chunks of consecutive candidates
    // each keeping their own first minimum and combined in order.
    const auto r = static_cast<std::int64_t>(candidates.size());
    const std::int64_t chunks = std::min(chunkCount, r);
    double best = 0.0;
    std::int64_t chosen = -1;
    for (std::int64_t chunk = 0; chunk < chunks; ++chunk) {
      double localBest = 0.0;
      std::int64_t localIndex = -1;
      for (std::int64_t k = r * chunk / chunks; k < r * (chunk + 1) / chunks; ++k) {
        const std::int64_t c = candidates[static_cast<std::size_t>(k)];
        const double sum = sums[static_cast<std::size_t>(c)];
        if (localIndex < 0 || sum < localBest) {
          localBest = sum;
          localIndex = c;
        }
      }
      if (localIndex >= 0 && (chosen < 0 || localBest < best)) {
        best = localBest;
        chosen = localIndex;
      }
    }
    if (chosen < 0) break;
    basisOut_.push_back(chosen);

    kernel_.readRow(chosen, bestRow.data());
    const float kbb = diagonal[chosen];
    float maxDecrease = 0.0f, maxDistance = 0.0f;
    for (const std::int64_t f : candidates) {
      const float d = f == chosen ? 0.0f : kbb - 2.0f * bestRow[static_cast<std::size_t>(f)] + diagonal[f];
      float& current = nearest[static_cast<std::size_t>(f)];
      if (d < current) {
        maxDecrease = std::max(maxDecrease, current - d);
        current = d;
      }
      maxDistance = std::max(maxDistance, current);
    }
    candidates.erase(std::find(candidates.begin(), candidates.end(), chosen));
    isCandidate[static_cast<std::size_t>(chosen)] = 0;
    if (maxDecrease < minDecrease_) {
      if (basisOut_.size() > 1) basisOut_.pop_back();
      break;
    }
    if (maxDistance < precision_) break;
  }
  return true;
}

bool PrincipalEvents::solveWeights() {
  const std::int64_t n = eventCount_;
  const auto m = static_cast<std::int64_t>(basisOut_.size());
  if (m == 0) return true;
  const std::vector<float> packed = packSubmatrix(basisOut_, kernel_);

  // Kernel values of the basis events with the u^2-weighted centre.
  double total = 0.0;
  for (float q : u2_) total += q;
  const bool uniform = !(total > 0.0);  // no membership mass: the plain mean
  if (uniform) total = static_cast<double>(n);
  const double reciprocal = 1.0 / total;
  std::vector<float> rhs(static_cast<std::size_t>(m));
  for (std::int64_t i = 0; i < m; ++i) {
    if (isAborted(cancel_)) return false;
    const MatrixRow row = kernel_.row(basisOut_[static_cast<std::size_t>(i)]);
    double sum = 0.0;
    for (std::int64_t j = 0; j < n; ++j)
      sum += static_cast<double>(row[j]) * (uniform ? 1.0 : static_cast<double>(u2_[static_cast<std::size_t>(j)]));
    rhs[static_cast<std::size_t>(i)] = static_cast<float>(sum * reciprocal);
  }

  if (diagnosticsEnabled()) {
    std::wstring dump = L"Dump of the Linear System\n===============================================\n";
    for (std::int64_t i = 0; i < m; ++i) {
      dump += formatString(L"%5lu", static_cast<unsigned long>(basisOut_[static_cast<std::size_t>(i)]));
      double rowSum = 0.0;
      for (std::int64_t j = 0; j < m; ++j) {
        const float v = kernel_.element(basisOut_[static_cast<std::size_t>(i)], basisOut_[static_cast<std::size_t>(j)]);
        dump += formatString(L"  % 11.8f", static_cast<double>(v));
        rowSum += v;
      }
      dump += formatString(L"\n     sum=%11.8f\n", rowSum);
    }
    dump += L"===== End of the Dump of the Best Events' Quadratic Form =====\n";
    debugLogText(dump);
  }

  FallbackSVD fallback(m, packed, FLT_EPSILON, 0.0f);
  SVD& decomposition = fallback.decompose();
  std::vector<float> x(static_cast<std::size_t>(m));
  if (fallback.status() != SVD::kConverged || !decomposition.solve(rhs, x))
    throw std::runtime_error("No decomposition of the basis events' kernel matrix converged");
  for (float w : x) {
    if (isAborted(cancel_)) return false;
    memberships_.push_back(w);
  }
  return true;
}

bool PrincipalEvents::computeEtta() {
  const std::int64_t n = eventCount_;
  const auto nz = static_cast<std::size_t>(n);
  // sum_j K(i, b_j) w_j for every event, from the rows of the basis events.
  std::vector<double> towardsCentre(nz, 0.0);
  for (std::size_t j = 0; j < basisOut_.size() && j < memberships_.size(); ++j) {
    if (isAborted(cancel_)) return false;
    const MatrixRow row = kernel_.row(basisOut_[j]);
    const double w = memberships_[j];
    for (std::size_t i = 0; i < nz; ++i) towardsCentre[i] += w * row[static_cast<std::int64_t>(i)];
  }
  const DiagonalView diagonal = kernel_.diagonal();
  float smallest = FLT_MAX, largest = 0.0f;
  for (std::size_t i = 0; i < nz; ++i) {
    float r = static_cast<float>(static_cast<double>(diagonal[static_cast<std::int64_t>(i)]) +
                                 quadraticFormOut_ - 2.0 * towardsCentre[i]);
    if (!(r >= 0.0f)) r = 0.0f;
    smallest = std::min(smallest, r);
    largest = std::max(largest, r);
  }
  float etta = std::sqrt(std::max(FLT_EPSILON, smallest) * largest);
  const float floor = 10.0f * FLT_EPSILON;
  if (!(etta >= floor)) etta = floor;
  etta_ = etta;
  return true;
}

bool runPrincipalEventsLearning(coordOpt& optimiser, PrincipalEvents& principalEvents) {
  const bool optimised = optimiser();
  const bool learnt = principalEvents.run();
  return optimised && learnt;
}

}  // namespace orvane
