#include "analysis/engine/principal_events.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cfloat>
#include <cmath>
#include <span>
#include <stdexcept>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "analysis/base/diagnostic_log.h"
#include "analysis/engine/cpu_clones.h"
#include "analysis/base/notificator.h"
#include "analysis/engine/parallel_for.h"
#include "analysis/engine/svd.h"
#include "analysis/engine/wide_vectors.h"

namespace orvane {

PrincipalEvents::PrincipalEvents(const Options& options)
    : Algorithm(options.eventCount, options.basisEventCount, options.precision, options.kernel,
                options.basisOut, options.memberships, options.quadraticFormOut, options.etta),
      minDecrease_(options.precision * options.factor), cancel_(options.cancel), workspace_(options.workspace) {}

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

// What one step of the selection reads: for every event whether it is still a candidate,
// its distance to the nearest chosen event and its squared membership.
struct SelectionState {
  const SymmetricMatrix& kernel;
  const char* isCandidate;
  const std::uint64_t* candidateBits;  // all ones for a candidate, 0 otherwise
  const float* nearest;
  const double* u2;
};

// The rows a0 .. a0 + Rows - 1 of a group as the terms of their elements read them:
// row[r][b - a0 - r - 1] = K(a0 + r, b), and the row event's own values.
template <int Rows>
struct GroupRows {
  std::int64_t a0;
  const float* row[Rows];
  float kaa[Rows], na[Rows];
  double ua[Rows];
  std::uint64_t rowBits[Rows];
};

// The terms of the columns b .. end - 1 (a multiple of eight apart) of every row of a group
// (part indexed by column), in plain code that the compiler vectorises eight columns at a
// time: the body of addGroupTerms.
struct PlainOctets {
  template <int Rows>
  [[gnu::always_inline]] static inline void add(const SelectionState& state, const GroupRows<Rows>& g,
                                                std::int64_t b, std::int64_t end, double* part,
                                                double (*lane)[8]) {
    const float* diagonal = state.kernel.diagonal().values;
    for (; b < end; b += 8) {
      for (std::int64_t l = 0; l < 8; ++l) {
        const std::int64_t c = b + l;
        const float kb = diagonal[c], nb = state.nearest[c];
        const double ub = state.u2[c];
        const std::uint64_t cb = state.candidateBits[c];
        double sum = part[c];
        for (int r = 0; r < Rows; ++r) {
          const float k = g.row[r][c - g.a0 - r - 1];
          const float toB = g.kaa[r] - 2.0f * k + kb;
          const float toA = kb - 2.0f * k + g.kaa[r];
          // A term of an event that is no candidate becomes +0.0 by its bits (a select the
          // compiler keeps in vector registers; +0.0 leaves a sum as it is).
          const double ownTerm = static_cast<double>(std::min(toB, nb)) * ub;
          lane[r][l] += std::bit_cast<double>(std::bit_cast<std::uint64_t>(ownTerm) & cb);
          const double givenTerm = static_cast<double>(std::min(toA, g.na[r])) * g.ua[r];
          sum += std::bit_cast<double>(std::bit_cast<std::uint64_t>(givenTerm) & g.rowBits[r]);
        }
        part[c] = sum;
      }
    }
  }
};

// The stretch of columns [start, end) over which the terms of row r of the block of rows
// first .. last - 1 go to the lanes by their distance from start modulo eight (the other
// columns' go by column modulo eight): whole octets of columns from where every row of its
// group of four (counted from the block's first row; a row after the last whole group is a
// group of its own) has begun and a multiple of eight is reached. It depends on the number
// of events alone, so that every form of the pass, however it groups the rows, adds the same
// terms in the same order, as every version of the selection has.
struct LaneStretch {
  std::int64_t start, end;
};
inline LaneStretch laneStretch(std::int64_t r, std::int64_t first, std::int64_t last, std::int64_t n) {
  constexpr std::int64_t kGroup = 4, kLanes = 8;
  const bool grouped = r < first + (last - first) / kGroup * kGroup;
  const std::int64_t a0 = grouped ? first + (r - first) / kGroup * kGroup : r;
  const std::int64_t start = std::max(a0 + (grouped ? kGroup : 1), (a0 + kLanes) / kLanes * kLanes);
  return {start, start < n ? start + (n - start) / kLanes * kLanes : start};
}

// The terms min(dist(c, f), nearest[f]) u2[f] of the stored elements (a, b), a < b, of the
// rows a0 .. a0 + Rows - 1 of the block first .. last - 1, dist(c, f) = K(c, c) - 2 K(c, f)
// + K(f, f) computed in float as a sequential search does. Each element is read once and
// serves both of its events: c = a, f = b goes into the row sum of a (in eight lanes, see
// laneStretch, added in a fixed tree) when b is a candidate; c = b, f = a into part[b -
// first] when a is a candidate (entries of events that are no candidates are not read). The
// rows of a group share one pass over their columns, each column's partial taking the rows
// in ascending order: every sum is made in an order fixed by the number of events alone.
// Octets::add makes the terms of whole octets of columns, each row's lanes rotated so that
// position p holds the columns at p modulo eight from the first, as PlainOctets does.
template <int Rows, class Octets>
[[gnu::always_inline]] inline void addGroupTerms(const SelectionState& state, std::int64_t a0, std::int64_t first,
                                                 std::int64_t last, double* rowSums, double* part) {
  constexpr std::int64_t kLanes = 8;
  const SymmetricMatrix& kernel = state.kernel;
  const std::int64_t n = kernel.size();
  const float* diagonal = kernel.diagonal().values;
  GroupRows<Rows> g;
  g.a0 = a0;
  alignas(64) double lane[Rows][kLanes] = {};
  LaneStretch stretch[Rows];
  std::int64_t bodyStart = 0, bodyLimit = n;
  for (int r = 0; r < Rows; ++r) {
    g.row[r] = kernel.upperRow(a0 + r);
    g.kaa[r] = diagonal[a0 + r];
    g.na[r] = state.nearest[a0 + r];
    g.ua[r] = state.u2[a0 + r];
    g.rowBits[r] = state.candidateBits[a0 + r];
    stretch[r] = laneStretch(a0 + r, first, last, n);
    bodyStart = std::max(bodyStart, stretch[r].start);
    bodyLimit = std::min(bodyLimit, stretch[r].end);
  }
  auto oneTerm = [&](int r, std::int64_t b) {
    const float k = g.row[r][b - a0 - r - 1], kb = diagonal[b];
    const float toB = g.kaa[r] - 2.0f * k + kb;
    const float toA = kb - 2.0f * k + g.kaa[r];
    const std::int64_t l = b >= stretch[r].start && b < stretch[r].end ? (b - stretch[r].start) % kLanes : b % kLanes;
    if (state.isCandidate[b]) lane[r][l] += static_cast<double>(std::min(toB, state.nearest[b])) * state.u2[b];
    if (g.rowBits[r] != 0) part[b - first] += static_cast<double>(std::min(toA, g.na[r])) * g.ua[r];
  };
  // Whole octets where every row's terms go by distance from its stretch's start; the
  // columns before and after one by one.
  const std::int64_t bodyEnd = bodyStart + std::max<std::int64_t>(0, bodyLimit - bodyStart) / kLanes * kLanes;
  std::int64_t b = a0 + 1;
  for (; b < bodyStart && b < n; ++b)
    for (int r = 0; r < Rows; ++r)
      if (b > a0 + r) oneTerm(r, b);
  if (bodyStart < bodyEnd) {
    alignas(64) double rotated[Rows][kLanes];
    for (int r = 0; r < Rows; ++r)
      for (std::int64_t p = 0; p < kLanes; ++p) rotated[r][p] = lane[r][(p + bodyStart - stretch[r].start) % kLanes];
    Octets::template add<Rows>(state, g, b, bodyEnd, part - first, rotated);
    for (int r = 0; r < Rows; ++r)
      for (std::int64_t p = 0; p < kLanes; ++p) lane[r][(p + bodyStart - stretch[r].start) % kLanes] = rotated[r][p];
    b = bodyEnd;
  }
  for (; b < n; ++b)
    for (int r = 0; r < Rows; ++r)
      if (b > a0 + r) oneTerm(r, b);
  for (int r = 0; r < Rows; ++r)
    if (g.rowBits[r] != 0)
      rowSums[a0 + r] = ((lane[r][0] + lane[r][1]) + (lane[r][2] + lane[r][3])) +
                        ((lane[r][4] + lane[r][5]) + (lane[r][6] + lane[r][7]));
}

// addGroupTerms for the rows a .. last - 1 of the block first .. last - 1, Rows at a time,
// then in halving groups; groups without a candidate are skipped.
template <int Rows, class Octets>
[[gnu::always_inline]] inline void addRowsTerms(const SelectionState& state, std::int64_t a, std::int64_t first,
                                                std::int64_t last, double* rowSums, double* part) {
  for (; a + Rows <= last; a += Rows) {
    bool any = false;
    for (int r = 0; r < Rows; ++r) any = any || state.isCandidate[a + r];
    if (any) addGroupTerms<Rows, Octets>(state, a, first, last, rowSums, part);
  }
  if constexpr (Rows > 1) {
    if (a < last) addRowsTerms<Rows / 2, Octets>(state, a, first, last, rowSums, part);
  }
}

// The selection pass over the rows first .. last - 1 in plain code, four rows a group.
// Compiled for AVX2 too where the processor has it (the same operations, so the same bits).
ORVANE_AVX2_CLONES
void addNearestDistanceTermsPlain(const SelectionState& state, std::int64_t first, std::int64_t last,
                                  double* rowSums, double* part) {
  addRowsTerms<4, PlainOctets>(state, first, first, last, rowSums, part);
}

#if defined(__x86_64__)
// The eight floats of x as doubles (the zero-masked form: the plain one trips a warning in
// the compiler's own header).
[[gnu::target("avx512f"), gnu::always_inline]] inline __m512d widen(__m256 x) {
  return _mm512_maskz_cvtps_pd(0xFF, x);
}

// One octet of PlainOctets in AVX-512 registers: a row's eight columns in one register of
// floats, their terms in one of doubles, so that a group of eight rows keeps its sums in
// registers. The same operations in the same order, so the same bits. The masks of events
// that are no candidates are applied only where there are some: a term they clear is +0.0,
// which leaves a sum as it is.
template <int Rows, bool MaskRows, bool MaskColumns>
[[gnu::target("avx512f"), gnu::always_inline]] inline void addOctetWide(
    const SelectionState& state, const GroupRows<Rows>& g, std::int64_t b, double* part, __m512d* lanes) {
  const __m256 kb = _mm256_loadu_ps(state.kernel.diagonal().values + b);
  const __m256 nb = _mm256_loadu_ps(state.nearest + b);
  const __m512d ub = _mm512_loadu_pd(state.u2 + b);
  const __m512i cb = _mm512_loadu_si512(state.candidateBits + b);
  __m512d sum = _mm512_loadu_pd(part + b);
  for (int r = 0; r < Rows; ++r) {
    const __m256 k = _mm256_loadu_ps(g.row[r] + (b - g.a0 - r - 1));
    const __m256 twice = _mm256_add_ps(k, k);
    const __m256 kaa = _mm256_set1_ps(g.kaa[r]);
    const __m256 toB = _mm256_add_ps(_mm256_sub_ps(kaa, twice), kb);
    const __m256 toA = _mm256_add_ps(_mm256_sub_ps(kb, twice), kaa);
    // min(x, y) of the instruction is x < y ? x : y, as std::min(y, x).
    __m512d own = _mm512_mul_pd(widen(_mm256_min_ps(nb, toB)), ub);
    if constexpr (MaskColumns) own = _mm512_castsi512_pd(_mm512_and_si512(_mm512_castpd_si512(own), cb));
    lanes[r] = _mm512_add_pd(lanes[r], own);
    __m512d given = _mm512_mul_pd(widen(_mm256_min_ps(_mm256_set1_ps(g.na[r]), toA)),
                                  _mm512_set1_pd(g.ua[r]));
    if constexpr (MaskRows)
      given = _mm512_castsi512_pd(_mm512_and_si512(_mm512_castpd_si512(given),
                                                   _mm512_set1_epi64(static_cast<long long>(g.rowBits[r]))));
    sum = _mm512_add_pd(sum, given);
  }
  _mm512_storeu_pd(part + b, sum);
}

template <int Rows, bool MaskRows>
[[gnu::target("avx512f")]] void addOctetsWide(const SelectionState& state, const GroupRows<Rows>& g,
                                              std::int64_t b, std::int64_t end, double* part, double (*lane)[8]) {
  __m512d lanes[Rows];
  for (int r = 0; r < Rows; ++r) lanes[r] = _mm512_load_pd(lane[r]);
  for (; b < end; b += 8) {
    const __m512i cb = _mm512_loadu_si512(state.candidateBits + b);
    if (_mm512_test_epi64_mask(cb, cb) == 0xFF)
      addOctetWide<Rows, MaskRows, false>(state, g, b, part, lanes);
    else
      addOctetWide<Rows, MaskRows, true>(state, g, b, part, lanes);
  }
  for (int r = 0; r < Rows; ++r) _mm512_store_pd(lane[r], lanes[r]);
}

struct WideOctets {
  template <int Rows>
  static void add(const SelectionState& state, const GroupRows<Rows>& g, std::int64_t b, std::int64_t end,
                  double* part, double (*lane)[8]) {
    bool allRows = true;
    for (int r = 0; r < Rows; ++r) allRows = allRows && g.rowBits[r] != 0;
    if (allRows)
      addOctetsWide<Rows, false>(state, g, b, end, part, lane);
    else
      addOctetsWide<Rows, true>(state, g, b, end, part, lane);
  }
};

// The selection pass over the rows first .. last - 1 in AVX-512 registers, eight rows a group.
[[gnu::target("avx512f")]] void addNearestDistanceTermsWide(const SelectionState& state, std::int64_t first,
                                                            std::int64_t last, double* rowSums, double* part) {
  addRowsTerms<8, WideOctets>(state, first, first, last, rowSums, part);
}
#endif

// The selection pass over the rows first .. last - 1: each row's sum into rowSums, the terms
// the rows give later events into part (indexed from first).
void addNearestDistanceTerms(const SelectionState& state, std::int64_t first, std::int64_t last,
                             double* rowSums, double* part) {
#if defined(__x86_64__)
  if (wideVectorsUsable()) return addNearestDistanceTermsWide(state, first, last, rowSums, part);
#endif
  addNearestDistanceTermsPlain(state, first, last, rowSums, part);
}

// The lowest candidate of the smallest sum (-1 without candidates), chosen as chunks of
// consecutive candidates each keeping their own first minimum and combined in order.
std::int64_t candidateOfSmallestSum(const std::vector<std::int64_t>& candidates,
                                    const std::vector<double>& sums, std::int64_t chunkCount) {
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
  return chosen;
}

// How a newly chosen event moved the candidates' distances to their nearest chosen event.
struct NearestChange {
  float maxDecrease = 0.0f;
  float maxDistance = 0.0f;
};

// Lowers each candidate's distance to the nearest chosen event to its distance to chosen
// (whose kernel row is chosenRow) where that is nearer.
NearestChange moveNearestTo(std::int64_t chosen, const std::vector<std::int64_t>& candidates,
                            const std::vector<float>& chosenRow, const DiagonalView& diagonal,
                            std::vector<float>& nearest) {
  const float kbb = diagonal[chosen];
  NearestChange change;
  for (const std::int64_t f : candidates) {
    const float d = f == chosen ? 0.0f : kbb - 2.0f * chosenRow[static_cast<std::size_t>(f)] + diagonal[f];
    float& current = nearest[static_cast<std::size_t>(f)];
    if (d < current) {
      change.maxDecrease = std::max(change.maxDecrease, current - d);
      current = d;
    }
    change.maxDistance = std::max(change.maxDistance, current);
  }
  return change;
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
  std::vector<std::uint64_t> candidateBits(nz, ~std::uint64_t{0});
  std::vector<double> u2(nz), rowSums(nz, 0.0), sums(nz, 0.0);
  for (std::size_t i = 0; i < nz; ++i) u2[i] = u2_[i];
  std::vector<float> bestRow(nz);
  const std::int64_t chunkCount = std::min<std::int64_t>(n, 256);
  // A fixed split of the rows (not one block per thread), so that the sums below are made
  // in the same order on any number of cores; many more blocks than cores, so that a core
  // slowed down by other work holds up the end of a step by one small block only.
  const std::int64_t blockCount = std::min<std::int64_t>(n, 128);
  const std::vector<std::int64_t> starts = equalWorkRowBlocks(n, blockCount);
  std::vector<double> ownWorkspace;
  const std::vector<std::span<double>> parts =
      rowBlockPartials(starts, n, workspace_ != nullptr ? *workspace_ : ownWorkspace);
  const std::vector<std::span<const double>> partViews(parts.begin(), parts.end());
  const SelectionState state{kernel_, isCandidate.data(), candidateBits.data(), nearest.data(), u2.data()};

  for (std::int64_t step = 0; step < basisEventCount_ && !candidates.empty(); ++step) {
    if (isAborted(cancel_)) return false;
    // Weighted sum of the distances to the nearest chosen event if c were chosen, for every
    // candidate c, over all candidates f: the packed triangle read once on all cores, each
    // block of rows adding the terms of its elements' column events into a partial array of
    // its own; the partials are added in block order, then the term of c itself and c's own
    // row sum.
    std::atomic<bool> stopped{false};
    parallelFor(blockCount, [&](std::int64_t block) {
      if (stopped.load(std::memory_order_relaxed)) return;
      if (isAborted(cancel_)) {
        stopped.store(true, std::memory_order_relaxed);
        return;
      }
      const std::span<double> part = parts[static_cast<std::size_t>(block)];
      std::fill(part.begin(), part.end(), 0.0);
      addNearestDistanceTerms(state, starts[static_cast<std::size_t>(block)],
                              starts[static_cast<std::size_t>(block) + 1], rowSums.data(), part.data());
    }, 1.5 * static_cast<double>(n) * static_cast<double>(n));
    if (stopped.load()) return false;
    addPartialsInBlockOrder(starts, partViews, sums);
    for (const std::int64_t c : candidates) {
      const auto ci = static_cast<std::size_t>(c);
      sums[ci] += static_cast<double>(std::min(0.0f, nearest[ci])) * u2[ci];
      sums[ci] += rowSums[ci];
    }
    const std::int64_t chosen = candidateOfSmallestSum(candidates, sums, chunkCount);
    if (chosen < 0) break;
    basisOut_.push_back(chosen);

    kernel_.readRow(chosen, bestRow.data());
    const NearestChange change = moveNearestTo(chosen, candidates, bestRow, diagonal, nearest);
    candidates.erase(std::find(candidates.begin(), candidates.end(), chosen));
    isCandidate[static_cast<std::size_t>(chosen)] = 0;
    candidateBits[static_cast<std::size_t>(chosen)] = 0;
    if (change.maxDecrease < minDecrease_) {
      if (basisOut_.size() > 1) basisOut_.pop_back();
      break;
    }
    if (change.maxDistance < precision_) break;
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
  std::vector<float> rhs(static_cast<std::size_t>(m)), row(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < m; ++i) {
    if (isAborted(cancel_)) return false;
    kernel_.readRow(basisOut_[static_cast<std::size_t>(i)], row.data());
    double sum = 0.0;
    for (std::int64_t j = 0; j < n; ++j)
      sum += static_cast<double>(row[static_cast<std::size_t>(j)]) *
             (uniform ? 1.0 : static_cast<double>(u2_[static_cast<std::size_t>(j)]));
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
  std::vector<float> row(nz);
  for (std::size_t j = 0; j < basisOut_.size() && j < memberships_.size(); ++j) {
    if (isAborted(cancel_)) return false;
    kernel_.readRow(basisOut_[j], row.data());
    const double w = memberships_[j];
    for (std::size_t i = 0; i < nz; ++i) towardsCentre[i] += w * row[i];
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
