#include "analysis/engine/topmost_calculator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "analysis/engine/classificator.h"
#include "analysis/engine/compiled_event.h"
#include "analysis/engine/model_statistics.h"

namespace orvane {
namespace {

float meanOf(const std::vector<float>& values) {
  float sum = 0.0f;
  for (float v : values) sum += v;
  return sum / static_cast<float>(values.size());
}

// Entries stand in ascending order of their change; an equal change goes after the others.
void insertEntry(std::vector<TopmostEntry>& entries, const TopmostEntry& entry) {
  const auto at = std::upper_bound(entries.begin(), entries.end(), entry,
                                   [](const TopmostEntry& a, const TopmostEntry& b) { return a.share < b.share; });
  entries.insert(at, entry);
}

}  // namespace

BasisCandidates::BasisCandidates(float typicalThreshold, float candidateFactor,
                                 const CompiledEventList& basisEvents,
                                 const std::vector<float>& basisMemberships)
    : typicalThreshold_(typicalThreshold), basisEvents_(&basisEvents),
      basisMemberships_(&basisMemberships), candidateThreshold_(typicalThreshold * candidateFactor) {}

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
  distances_.emplace(calculator, meanOf);
}

void BasisCandidates::endCall() noexcept { distances_.reset(); }

bool BasisCandidates::isCandidateEvent(const CompiledEvent& event) const {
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
    const float kd = distances_->kernelDistance(event, b);
    const bool better = nearest ? kd < bestKernel : kd > bestKernel;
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

void TopmostCalculator::beginCall(KernelCalculator& calculator, const ModelStatistics& statistics) {
  candidateSet_.beginCall(calculator);
  calculator_ = &calculator;
  statistics_ = &statistics;
}

void TopmostCalculator::endCall() noexcept {
  candidateSet_.endCall();
  calculator_ = nullptr;
  statistics_ = nullptr;
}

const TopmostResult* TopmostCalculator::operator()(const CompiledEvent& event, float membership,
                                                   TopmostResult* out) {
  if (membership >= settings_.typicalThreshold) return &typicalEventVerdict;
  if (candidateSet_.isCandidateEvent(event)) return &standardEventVerdict;
  if (out != nullptr) *out = result_;
  return &result_;
}

DifferenceCalculator::DifferenceCalculator(const TopmostSettings& settings,
                                           Classificator& classificator,
                                           const CompiledEventList& basisEvents,
                                           const std::vector<float>& basisMemberships)
    : TopmostCalculator(settings, basisEvents, basisMemberships),
      substituteIntoBasis_(settings.substituteIntoBasis), classificator_(&classificator) {}

float DifferenceCalculator::measure(const CompiledEvent& event) {
  return classificator_->membership(event, *calculator_, *statistics_);
}

const TopmostResult* DifferenceCalculator::operator()(const CompiledEvent& event, float membership,
                                                      TopmostResult* out) {
  const TopmostResult* verdict = TopmostCalculator::operator()(event, membership, out);
  if (verdict == &standardEventVerdict) return verdict;
  result_.entries.clear();
  const std::int32_t c = candidateSet_.closest(event);

  // The memberships measured below must be the kernel's, not a precedent's or a rule's.
  struct PreprocessorOff {
    Classificator& owner;
    ClassificationPreprocessor* saved;
    explicit PreprocessorOff(Classificator& o) : owner(o), saved(o.preprocessor()) { o.setPreprocessor(nullptr); }
    ~PreprocessorOff() { owner.setPreprocessor(saved); }
  } off(*classificator_);

  if (c >= 0) explain(event, membership, c);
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

void DifferenceCalculator::explain(const CompiledEvent& event, float membership, std::int32_t p) {
  const CompiledEvent& q = (*basisEvents_)[static_cast<std::size_t>(p)];
  result_.entries.clear();
  result_.closestBasisEvent = &q;
  const std::int32_t lo = std::min(event.rowCount(), q.rowCount());
  const std::int32_t hi = std::max(event.rowCount(), q.rowCount());
  const std::int32_t w = std::min(event.width(), q.width());
  const ModelColumns& columns = classificator_->columns();
  std::vector<TopmostEntry>& entries = result_.entries;

  // One working copy is changed one cell at a time and restored in place.
  const CompiledEvent& from = substituteIntoBasis_ ? event : q;
  const CompiledEvent& back = substituteIntoBasis_ ? q : event;
  CompiledEvent r = back;
  const float reference = substituteIntoBasis_ ? (*basisMemberships_)[static_cast<std::size_t>(p)] : membership;
  for (std::int32_t s = 0; s < lo; ++s) {
    for (std::int32_t j = 0; j < w; ++j) {
      const bool differed = r.copyValue(s, j, from);
      if (differed) {
        const float changed = measure(r);
        const float change = substituteIntoBasis_ ? changed - reference : reference - changed;
        if (change <= kChangeThreshold) insertEntry(entries, {&columns[static_cast<std::size_t>(j)], s, change});
      }
      r.copyValue(s, j, back);
    }
  }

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
