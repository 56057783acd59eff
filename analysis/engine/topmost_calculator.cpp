/*
 * Explains why an event's membership in a cluster falls short by comparing it, cell by cell, with
 * one basis event of that cluster. BasisCandidates picks basis events by membership and finds the
 * nearest or farthest of them in kernel distance. TopmostCalculator answers typical events and
 * copies of candidate events with fixed verdicts. DifferenceCalculator swaps one cell at a time
 * between the event and the chosen basis event and keeps the cells whose swap lowers membership as
 * entries, normalised into shares. CellExchangeKernels speeds up these re-measurements when the
 * kernel allows it. beginCall must come before any search or explanation and endCall after, since
 * the distance helper and the kernel calculator live only between them.
 */
#include "analysis/engine/topmost_calculator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "analysis/engine/compiled_event.h"
#include "analysis/engine/kernel_of_distance.h"
#include "analysis/engine/kernel_type.h"

namespace orvane {
namespace {

// Used as the aggregate of the distance helper. It sums in float and divides by the count, so {1,
// 2, 3} gives 2.
float meanOf(const std::vector<float>& values) {
  float sum = 0.0f;
  for (float v : values) sum += v;
  return sum / static_cast<float>(values.size());
}

// Entries stand in ascending order of their change; an equal change goes after the others.
void insertEntry(std::vector<TopmostEntry>& entries, const TopmostEntry& entry) {
  // upper_bound keeps the list ascending, so the most negative change comes first. With shares
  // {-0.5, -0.2}, a new -0.2 is inserted at position 2.
  const auto at = std::upper_bound(entries.begin(), entries.end(), entry,
                                   [](const TopmostEntry& a, const TopmostEntry& b) { return a.share < b.share; });
  entries.insert(at, entry);
}

}  // namespace

// The kernel values K(r, b_i) of a working copy r that differs from a base event in one cell
// only, from cached per-column shares of the base event's row distances. Each operation of the
// kernel adds its column's share to the row distance independently of what is there, so summing
// the cached shares with the one recomputed share in column order gives the same floats as
// evaluating the kernel on r: the explanation is unchanged, only one share per basis event is
// computed per cell instead of one per column.
class CellExchangeKernels {
 public:
  // Null when the kernel is not one of the two Gaussian combinations this reproduces.
  static std::unique_ptr<CellExchangeKernels> make(KernelCalculator& calculator) {
    // Only these two kernel types are reproduced; for any other type explain falls back to
    // measuring the whole membership of each working copy.
    const KernelType& type = calculator.kernelType();
    if (const auto* m = dynamic_cast<const MultiplicativeKernelType*>(&type))
      return std::unique_ptr<CellExchangeKernels>(new CellExchangeKernels(calculator, true, m));
    if (dynamic_cast<const AdditiveKernelType*>(&type) != nullptr)
      return std::unique_ptr<CellExchangeKernels>(new CellExchangeKernels(calculator, false, nullptr));
    return nullptr;
  }

  // Caches the shares of base against every basis event.
  void setBase(const CompiledEvent& base, const CompiledEventList& basis) {
    // Layout per basis event i: rows_[i] is the row count shared with base, and shares_ holds
    // rows_[i] times width_ floats from offsets_[i]. leadingSums_ runs parallel to shares_, and
    // rowDistances_ holds one float per row from rowOffsets_[i]. For example, 3 operations and 2
    // shared rows give 6 shares and 2 row distances.
    const MathOperationList& ops = workspace_->operations;
    width_ = ops.size();
    rows_.assign(basis.size(), 0);
    offsets_.assign(basis.size() + 1, 0);
    shares_.clear();
    leadingSums_.clear();
    rowDistances_.clear();
    rowOffsets_.assign(basis.size() + 1, 0);
    for (std::size_t i = 0; i < basis.size(); ++i) {
      const CompiledEvent& b = basis[i];
      const std::int32_t rows = std::min(base.rowCount(), b.rowCount());
      rows_[i] = rows;
      for (std::int32_t r = 0; r < rows; ++r) {
        KernelRowContext c = rowContext(base, b, r);
        float distance = 0.0f;
        for (const auto& op : ops) {
          leadingSums_.push_back(distance);
          // Zeroing the distance before each operation makes what the operation adds exactly its
          // own column's share.
          c.distance = 0.0f;
          op->apply(c);
          shares_.push_back(c.distance);
          distance += c.distance;
        }
        rowDistances_.push_back(distance);
      }
      offsets_[i + 1] = shares_.size();
      rowOffsets_[i + 1] = rowDistances_.size();
    }
  }

  // K(r, b_i) for every basis event into k, r being the base with cell (s, j) changed.
  void kernels(const CompiledEvent& r, const CompiledEventList& basis, std::int32_t s, std::int32_t j,
               std::vector<float>& k) const {
    // Indexing operations by the cell's column relies on one operation per model column, which
    // explain checks before it builds this object.
    const MathOperation& changed = *workspace_->operations[static_cast<std::size_t>(j)];
    k.resize(basis.size());
    for (std::size_t i = 0; i < basis.size(); ++i) {
      const CompiledEvent& b = basis[i];
      const float* rowDistance = rowDistances_.data() + rowOffsets_[i];
      if (multiplicative_) {
        // The multiplicative kernel is 0 unless the row counts match and, when it is not smart,
        // the event has at least the minimal number of rows.
        if (r.rowCount() != b.rowCount() ||
            (!multiplicativeType_->isSmart() && r.rowCount() < multiplicativeType_->minimalRowCount())) {
          k[i] = 0.0f;
          continue;
        }
        // Multiplicative form: the row distances are summed and the kernel is taken once. The
        // additive branch below takes the kernel of each row distance and sums those.
        float sum = 0.0f;
        for (std::int32_t row = 0; row < rows_[i]; ++row)
          sum += row == s ? changedRowDistance(r, b, i, s, j, changed) : rowDistance[row];
        k[i] = kernelOfDistance(sum);
      } else {
        float sum = 0.0f;
        for (std::int32_t row = 0; row < rows_[i]; ++row)
          sum += kernelOfDistance(row == s ? changedRowDistance(r, b, i, s, j, changed) : rowDistance[row]);
        k[i] = sum;
      }
    }
  }

 private:
  CellExchangeKernels(KernelCalculator& calculator, bool multiplicative, const MultiplicativeKernelType* type)
      : workspace_(&calculator.workspace()), multiplicative_(multiplicative), multiplicativeType_(type) {}

  static KernelRowContext rowContext(const CompiledEvent& a, const CompiledEvent& b, std::int32_t r) {
    KernelRowContext c;
    c.compiledA = a.compiledValues(r);
    c.valuesA = a.values(r);
    c.compiledB = b.compiledValues(r);
    c.valuesB = b.values(r);
    return c;
  }

  // Only row s is recomputed, and only the changed column's operation is applied to it. With
  // cached shares {0.1, 0.2, 0.3}, j = 1 and a new share of 0.5, the result is 0.1 + 0.5 + 0.3 =
  // 0.9.
  float changedRowDistance(const CompiledEvent& r, const CompiledEvent& b, std::size_t i, std::int32_t s,
                           std::int32_t j, const MathOperation& changed) const {
    KernelRowContext c = rowContext(r, b, s);
    changed.apply(c);
    // The columns before j add up as they did for the base: their sum is cached, so only the
    // changed share and those after it are added, in column order as before.
    const std::size_t row = offsets_[i] + static_cast<std::size_t>(s) * width_;
    const float* shares = shares_.data() + row;
    float distance = leadingSums_[row + static_cast<std::size_t>(j)] + c.distance;
    for (std::size_t column = static_cast<std::size_t>(j) + 1; column < width_; ++column) distance += shares[column];
    return distance;
  }

  // The calculator's workspace supplies the operation list, so this object is tied to the
  // calculator it was made from.
  KernelWorkspace* workspace_;
  bool multiplicative_;
  const MultiplicativeKernelType* multiplicativeType_;
  std::size_t width_ = 0;
  // rows_[i] is the row count shared with basis event i; offsets_ and rowOffsets_ mark where event
  // i's entries start in shares_ and rowDistances_.
  std::vector<std::int32_t> rows_;
  std::vector<std::size_t> offsets_, rowOffsets_;
  // leadingSums_[k]: the sum of the shares before shares_[k] in its row, added in column order.
  std::vector<float> shares_, leadingSums_, rowDistances_;
};

// The candidate threshold is the typical threshold scaled, so 0.8 with a factor of 0.5 gives 0.4.
BasisCandidates::BasisCandidates(float typicalThreshold, float candidateFactor,
                                 const CompiledEventList& basisEvents,
                                 const std::vector<float>& basisMemberships)
    : typicalThreshold_(typicalThreshold), basisEvents_(&basisEvents),
      basisMemberships_(&basisMemberships), candidateThreshold_(typicalThreshold * candidateFactor) {}

// Candidates are every basis event at or above the candidate threshold, or, if none reaches it,
// those with the highest membership. With memberships {0.3, 0.6, 0.5}, threshold 0.4 gives {1, 2}
// and threshold 0.7 gives {1}.
void BasisCandidates::beginCall(KernelCalculator& calculator) {
  const std::size_t n = basisEvents_->size();
  if (basisMemberships_->size() != n)
    throw std::runtime_error("The basis events of the cluster have no memberships");
  candidates_.clear();
  if (n > 0) {
    const std::vector<float>& m = *basisMemberships_;
    const float mx = *std::max_element(m.begin(), m.end());
    for (std::size_t i = 0; i < n; ++i)
      if (mx >= candidateThreshold_ ? m[i] >= candidateThreshold_ : m[i] == mx)
        candidates_.push_back(static_cast<std::int32_t>(i));
  }
  // The distance helper exists only between beginCall and endCall, and search throws without it.
  distances_.emplace(calculator, meanOf);
  selfKernels_.clear();
  // K(b, b) is cached per basis event for the shortcut in kernelDistance.
  for (const CompiledEvent& b : *basisEvents_) selfKernels_.push_back(calculator.kernel(b, b));
}

void BasisCandidates::endCall() noexcept {
  distances_.reset();
  hintEvent_ = nullptr;
}

// Only the pointer is stored: kernels must hold one value per basis event and stay valid while
// this event is searched.
void BasisCandidates::setEventKernels(const CompiledEvent* event, float selfKernel, const float* kernels) noexcept {
  hintEvent_ = event;
  hintSelf_ = selfKernel;
  hintKernels_ = kernels;
}

// The squared feature-space distance K(e, e) - 2K(e, b) + K(b, b). The shortcut is taken only for
// the hinted event, matched by address, and not when that event is the basis event itself.
float BasisCandidates::kernelDistance(const CompiledEvent& event, std::int32_t p) {
  const CompiledEvent& b = (*basisEvents_)[static_cast<std::size_t>(p)];
  // The classifier's K(e, e) and K(e, b) give the same floats KernelDistance would compute.
  if (&event == hintEvent_ && &event != &b)
    return hintSelf_ - 2.0f * hintKernels_[p] + selfKernels_[static_cast<std::size_t>(p)];
  return distances_->kernelDistance(event, b);
}

bool BasisCandidates::isCandidateEvent(const CompiledEvent& event) const {
  // Matching is by compare, so an equal copy of a candidate counts, not just the same object.
  for (std::int32_t p : candidates_)
    if ((*basisEvents_)[static_cast<std::size_t>(p)].compare(event) == 0) return true;
  return false;
}

bool BasisCandidates::isBasisEvent(const CompiledEvent& event) const {
  for (const CompiledEvent& b : *basisEvents_)
    if (b.compare(event) == 0) return true;
  return false;
}

std::int32_t BasisCandidates::closest(const CompiledEvent& event) { return search(event, true); }
std::int32_t BasisCandidates::farthest(const CompiledEvent& event) { return search(event, false); }

// An empty candidate list gives -1. A single candidate is returned without a distance helper. When
// no candidate reaches the threshold, the loop skips them all and the first is returned.
std::int32_t BasisCandidates::search(const CompiledEvent& event, bool nearest) {
  if (candidates_.empty()) return -1;
  std::int32_t answer = candidates_.front();
  if (candidates_.size() < 2) return answer;
  if (!distances_) throw std::logic_error("BasisCandidates used outside a classification pass");
  const std::vector<float>& m = *basisMemberships_;
  float bestKernel = nearest ? FLT_MAX : FLT_MIN;
  float bestRow = FLT_MAX;
  float bestMembership = m[0];
  for (std::int32_t p : candidates_) {
    const float mp = m[static_cast<std::size_t>(p)];
    if (mp < candidateThreshold_) continue;
    const CompiledEvent& b = (*basisEvents_)[static_cast<std::size_t>(p)];
    const float kd = kernelDistance(event, p);
    const bool better = nearest ? kd < bestKernel : kd > bestKernel;
    // Only a strictly better kernel distance or an equal one goes on. A tie is won by the smaller
    // row distance, then by the higher membership.
    if (!better && kd != bestKernel) continue;
    // The row distance only matters for a winner or a tie.
    const float rd = distances_->rowDistance(event, b);
    if (better || rd < bestRow || (rd == bestRow && mp > bestMembership)) {
      answer = p;
      bestKernel = kd;
      bestRow = rd;
      bestMembership = mp;
    }
  }
  return answer;
}

TopmostCalculator::TopmostCalculator(const TopmostSettings& settings,
                                     const CompiledEventList& basisEvents,
                                     const std::vector<float>& basisMemberships)
    : settings_(settings),
      candidateSet_(settings.typicalThreshold, settings.candidateFactor, basisEvents, basisMemberships),
      basisEvents_(&basisEvents), basisMemberships_(&basisMemberships) {}

void TopmostCalculator::beginCall(KernelCalculator& calculator) {
  candidateSet_.beginCall(calculator);
  calculator_ = &calculator;
}

void TopmostCalculator::endCall() noexcept {
  candidateSet_.endCall();
  calculator_ = nullptr;
}

// Typical events and copies of candidate events get shared verdict objects; anything else gets
// result_, which derived classes fill.
const TopmostResult* TopmostCalculator::operator()(const CompiledEvent& event, float membership,
                                                   TopmostResult* out) {
  if (membership >= settings_.typicalThreshold) return &typicalEventVerdict;
  if (candidateSet_.isCandidateEvent(event)) return &standardEventVerdict;
  if (out != nullptr) *out = result_;
  return &result_;
}

void TopmostCalculator::setEventKernels(const CompiledEvent* event, float selfKernel,
                                        const float* kernels) noexcept {
  candidateSet_.setEventKernels(event, selfKernel, kernels);
}

DifferenceCalculator::~DifferenceCalculator() = default;

// Cached shares hold the calculator's workspace, so they are dropped whenever a call begins or
// ends.
void DifferenceCalculator::beginCall(KernelCalculator& calculator) {
  basisShares_.clear();
  TopmostCalculator::beginCall(calculator);
}

void DifferenceCalculator::endCall() noexcept {
  basisShares_.clear();
  TopmostCalculator::endCall();
}

DifferenceCalculator::DifferenceCalculator(const TopmostSettings& settings, KernelMembership& memberships,
                                           const ModelColumns& columns, const CompiledEventList& basisEvents,
                                           const std::vector<float>& basisMemberships)
    : TopmostCalculator(settings, basisEvents, basisMemberships),
      substituteIntoBasis_(settings.substituteIntoBasis), memberships_(&memberships), columns_(&columns) {}

float DifferenceCalculator::measure(const CompiledEvent& event) {
  return memberships_->kernelMembership(event, *calculator_, scratch_);
}

const TopmostResult* DifferenceCalculator::operator()(const CompiledEvent& event, float membership,
                                                      TopmostResult* out) {
  // Typical events are still explained so out receives the explanation; result_ is reset before
  // the typical verdict is returned.
  const TopmostResult* verdict = TopmostCalculator::operator()(event, membership, out);
  if (verdict == &standardEventVerdict) return verdict;
  result_.entries.clear();
  const std::int32_t c = candidateSet_.closest(event);
  if (c >= 0) explain(event, membership, c);
  // When the closest candidate yields no entry and the caller wants details, the farthest
  // candidate is tried for out only. result_ then keeps just the closest basis event.
  if (result_.entries.empty()) {
    if (out != nullptr) {
      const std::int32_t f = candidateSet_.farthest(event);
      if (f >= 0) explain(event, membership, f);
      *out = result_;
    }
    result_.entries.clear();
    result_.precedent = nullptr;
    result_.rule = nullptr;
    result_.closestBasisEvent = c >= 0 ? &(*basisEvents_)[static_cast<std::size_t>(c)] : nullptr;
    if (candidateSet_.isBasisEvent(event)) return &basisEventVerdict;
  } else if (out != nullptr) {
    *out = result_;
  }
  if (verdict == &typicalEventVerdict) {
    result_ = TopmostResult();
    return &typicalEventVerdict;
  }
  return &result_;
}

// Negative change means the event's value in a cell lowers membership relative to the basis
// event's value. With substitution, the event's cells go into the basis event against its
// membership; otherwise the basis event's cells go into the event.
void DifferenceCalculator::explain(const CompiledEvent& event, float membership, std::int32_t p) {
  const CompiledEvent& q = (*basisEvents_)[static_cast<std::size_t>(p)];
  result_.entries.clear();
  result_.closestBasisEvent = &q;
  const std::int32_t lo = std::min(event.rowCount(), q.rowCount());
  const std::int32_t hi = std::max(event.rowCount(), q.rowCount());
  const ModelColumns& columns = *columns_;
  // Entries name model columns by position: never a cell beyond them.
  const std::int32_t w = std::min({event.width(), q.width(), static_cast<std::int32_t>(columns.size())});
  std::vector<TopmostEntry>& entries = result_.entries;

  // One working copy is changed one cell at a time and restored in place.
  const CompiledEvent& from = substituteIntoBasis_ ? event : q;
  const CompiledEvent& back = substituteIntoBasis_ ? q : event;
  CompiledEvent r = back;
  const float reference = substituteIntoBasis_ ? (*basisMemberships_)[static_cast<std::size_t>(p)] : membership;
  // One operation per model column, in column order, is what the cached shares rely on.
  // With substitution into the basis the working copy starts as a basis event, whose shares
  // are kept for the whole pass.
  std::unique_ptr<CellExchangeKernels> ownShares;
  CellExchangeKernels* fast = nullptr;
  // The fast path needs one operation per model column. In substitution mode the working copy
  // starts as basis event p each time, so its shares are built once per call and reused.
  if (calculator_->workspace().operations.size() == columns.size()) {
    if (substituteIntoBasis_) {
      if (basisShares_.size() != basisEvents_->size()) basisShares_.resize(basisEvents_->size());
      auto& cached = basisShares_[static_cast<std::size_t>(p)];
      if (!cached) {
        cached = CellExchangeKernels::make(*calculator_);
        if (cached) cached->setBase(r, *basisEvents_);
      }
      fast = cached.get();
    } else {
      ownShares = CellExchangeKernels::make(*calculator_);
      if (ownShares) ownShares->setBase(r, *basisEvents_);
      fast = ownShares.get();
    }
  }
  for (std::int32_t s = 0; s < lo; ++s) {
    for (std::int32_t j = 0; j < w; ++j) {
      // Only cells whose value actually differs are measured, and each is restored before the
      // next, so each entry reflects one swap alone.
      const bool differed = r.copyValue(s, j, from);
      if (differed) {
        float changed;
        if (fast) {
          fast->kernels(r, *basisEvents_, s, j, kernels_);
          changed = memberships_->kernelMembership(calculator_->kernel(r, r), kernels_.data());
        } else {
          changed = measure(r);
        }
        const float change = substituteIntoBasis_ ? changed - reference : reference - changed;
        if (change <= kChangeThreshold) insertEntry(entries, {&columns[static_cast<std::size_t>(j)], s, change});
      }
      r.copyValue(s, j, back);
    }
  }

  // Rows one side lacks are charged as well. With lo = 2 and hi = 4, the measured entries are
  // rescaled to sum to -0.5. Each missing cell gets -1/(columns times hi), which is -0.05 with 5
  // columns.
  const bool unmatchedRows = substituteIntoBasis_ ? lo != hi : event.rowCount() < q.rowCount();
  if (unmatchedRows) {
    const float t = -static_cast<float>(lo) / static_cast<float>(hi);
    float total = 0.0f;
    for (const TopmostEntry& e : entries) total += e.share;
    if (std::fabs(total) >= FLT_EPSILON)
      for (TopmostEntry& e : entries) e.share *= t / total;
    const std::int32_t width = static_cast<std::int32_t>(columns.size());
    const float cellShare = -1.0f / static_cast<float>(width * hi);
    for (std::int32_t s = lo; s < hi; ++s)
      for (std::int32_t j = 0; j < w; ++j) insertEntry(entries, {&columns[static_cast<std::size_t>(j)], s, cellShare});
  }

  // Only negative shares remain. Dividing by their negative total turns them into fractions
  // summing to 1, largest first: -0.3 and -0.1 become 0.75 and 0.25.
  entries.erase(std::remove_if(entries.begin(), entries.end(), [](const TopmostEntry& e) { return e.share >= 0.0f; }),
                entries.end());
  if (entries.empty()) return;
  float total = 0.0f;
  for (const TopmostEntry& e : entries) total += e.share;
  if (total == 0.0f) {
    entries.clear();
    return;
  }
  for (TopmostEntry& e : entries) e.share /= total;
}

}  // namespace orvane
