#include "analysis/engine/learning_memory.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <charconv>

#include "analysis/engine/symmetric_matrix.h"

namespace orvane {
namespace {

// Candidate levels the Fuzzy selection keeps at most per event before it visits blocks of rows.
constexpr std::uint64_t kLevelsPerEvent = 64;
constexpr std::uint64_t kBuiltLevelBytes = 24;
constexpr std::uint64_t kGatheredLevelBytes = 16;
// Rows of levels a thread keeps while it visits a block of rows (SymmetricMatrix::kVisitRows).
constexpr std::uint64_t kVisitedRows = 64;
// Coordinate optimisation, the selection's vectors and Principal Events' per event.
constexpr std::uint64_t kVectorBytesPerEvent = 28 + 20 + 8;

std::uint64_t bytesPerEvent(unsigned threads) {
  const std::uint64_t packed = kLevelsPerEvent * (kBuiltLevelBytes + kGatheredLevelBytes);
  const std::uint64_t visited = kVisitedRows * kGatheredLevelBytes * std::max(threads, 1u);
  return kVectorBytesPerEvent + std::max(packed, visited);
}

}  // namespace

std::uint64_t learningMemoryBytes(std::int64_t events, unsigned threads) {
  if (events <= 0) return 0;
  std::int64_t floats = 0;
  try {
    floats = SymmetricMatrix::blockFloats(events);
  } catch (const std::bad_alloc&) {
    return std::numeric_limits<std::uint64_t>::max();  // no address space holds it
  }
  return static_cast<std::uint64_t>(floats) * sizeof(float) + static_cast<std::uint64_t>(events) * bytesPerEvent(threads);
}

std::int64_t learningEventsFitting(std::uint64_t bytes, unsigned threads) {
  // 2n^2 + (6 + b)n <= bytes, solved for n, then corrected for the rounding of the root.
  const double linear = 6.0 + static_cast<double>(bytesPerEvent(threads));
  auto n = static_cast<std::int64_t>((std::sqrt(linear * linear + 8.0 * static_cast<double>(bytes)) - linear) / 4.0);
  while (n > 0 && learningMemoryBytes(n, threads) > bytes) --n;
  while (learningMemoryBytes(n + 1, threads) <= bytes) ++n;
  return n;
}

std::uint64_t learningMemoryBudget(std::uint64_t totalBytes) { return totalBytes / 5 * 4; }

LearningFit learningFit(std::int64_t events, std::uint64_t totalBytes, unsigned threads) {
  LearningFit fit;
  fit.neededBytes = learningMemoryBytes(events, threads);
  fit.budgetBytes = learningMemoryBudget(totalBytes);
  if (totalBytes == 0) return fit;
  fit.fittingEvents = learningEventsFitting(fit.budgetBytes, threads);
  fit.fits = fit.neededBytes <= fit.budgetBytes;
  return fit;
}

std::wstring memoryText(std::uint64_t bytes) {
  constexpr double kKilo = 1024.0;
  const double value = static_cast<double>(bytes);
  // Written without the user's (or Qt's process) locale, as every number of the texts.
  auto number = [](double v, int decimals) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, decimals).ptr;
    return std::wstring(digits, end);
  };
  if (value >= kKilo * kKilo * kKilo) return number(value / (kKilo * kKilo * kKilo), 1) + L" GB";
  if (value >= kKilo * kKilo) return number(value / (kKilo * kKilo), 0) + L" MB";
  return number(value / kKilo, 0) + L" KB";
}

}  // namespace orvane
