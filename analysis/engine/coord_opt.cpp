/*
 * Finds each training event's membership to a weighted centre in kernel space by alternating two
 * steps. evaluate() weights events by squared membership, fills options_.distances and returns a
 * scale etta. operator() sets each free membership to etta / (etta + distance) and repeats until
 * the summed change drops to precision or maxIterations is reached.
 */
#include "analysis/engine/coord_opt.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "analysis/base/diagnostic_log.h"
#include "analysis/base/notificator.h"

namespace orvane {

coordOpt::coordOpt(const Options& options)
    : options_(options) {
  // The kernel's size must equal eventCount, and predefined must hold one entry per event.
  if (options_.eventCount < 0 || options_.kernel.size() != options_.eventCount)
    throw std::invalid_argument("The kernel matrix does not match the number of training events");
  if (static_cast<std::int64_t>(options_.predefined.size()) < options_.eventCount)
    throw std::invalid_argument("There is not one predefined membership per training event");
  const auto n = static_cast<std::size_t>(options_.eventCount);
  // Short vectors are padded: distances with 0 and memberships with a starting 0.5.
  if (options_.distances.size() < n) options_.distances.resize(n, 0.0f);
  if (options_.memberships.size() < n) options_.memberships.resize(n, 0.5f);
}

float coordOpt::evaluate() {
  const auto n = static_cast<std::size_t>(options_.eventCount);
  // -1 is the cancellation signal, and operator() stops on any negative result.
  if (isAborted(options_.cancel)) return -1.0f;
  std::vector<double> q(n);
  double total = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double u = options_.memberships[i];
    q[i] = u * u;
    total += q[i];
  }
  // The negated test also catches a NaN total.
  if (!(total > 0.0)) {
    // No membership mass: the centre falls back to the plain mean of the events.
    std::fill(q.begin(), q.end(), 1.0);
    total = static_cast<double>(n);
  }
  std::vector<double> s(n);
  options_.kernel.multiply(q, s, productWorkspace_);
  if (isAborted(options_.cancel)) return -1.0f;
  const DiagonalView diagonal = options_.kernel.diagonal();
  double centreNorm = 0.0;
  for (std::size_t i = 0; i < n; ++i) centreNorm += s[i] * q[i];
  if (n > 0) centreNorm /= total * total;
  float largest = 0.0f, smallest = 1e10f;
  for (std::size_t i = 0; i < n; ++i) {
    // Squared distance to the centre: the diagonal entry, minus 2 s_i / total, plus centreNorm,
    // which is q·s / total².
    double d = static_cast<double>(diagonal[static_cast<std::int64_t>(i)]) - 2.0 * s[i] / total + centreNorm;
    float df = static_cast<float>(d);
    if (!(df >= 0.0f)) df = 0.0f;  // rounding below 0 (or a NaN from a damaged matrix)
    options_.distances[i] = df;
    largest = std::max(largest, df);
    smallest = std::min(smallest, df);
  }
  // This is the geometric mean of the smallest and largest distance, with the smallest floored at
  // FLT_EPSILON. Example: 0.04 and 1 give etta 0.2.
  return std::sqrt(std::max(FLT_EPSILON, smallest) * largest);
}

bool coordOpt::operator()() {
  debugLogStamped(L"coordOpt::operator() enter\n");
  const auto n = static_cast<std::size_t>(options_.eventCount);
  double change = 1e10;
  iterations_ = 0;
  std::vector<float> previous(n);
  // change starts huge, so the loop runs at least once unless maxIterations is 0.
  while (static_cast<double>(options_.precision) < change && iterations_ < options_.maxIterations) {
    if (isAborted(options_.cancel)) return false;
    const float etta = evaluate();
    if (etta < 0.0f) return false;
    options_.ettaOut = etta;
    debugLog(L"Iteration no.%d, \n", static_cast<int>(iterations_));
    debugLog(L"Scaling factor:%11.8f\n", static_cast<double>(etta));
    std::copy(options_.memberships.begin(), options_.memberships.begin() + static_cast<std::ptrdiff_t>(n), previous.begin());
    change = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const float predefined = options_.predefined[i];
      const float d = options_.distances[i];
      float u;
      // A nonzero predefined value is pinned. Otherwise etta 0.2 and distance 0.6 give 0.25, and
      // with etta 0 only events at distance 0 get 1.
      if (predefined != 0.0f) u = predefined;
      else if (etta != 0.0f) u = etta / (etta + d);
      else u = d == 0.0f ? 1.0f : 0.0f;
      options_.memberships[i] = u;
      change += std::fabs(static_cast<double>(previous[i]) - u);
    }
    ++iterations_;
  }
  // A last evaluate leaves distances and ettaOut matching the final memberships.
  const float etta = evaluate();
  if (etta < 0.0f) return false;
  options_.ettaOut = etta;
  debugLog(L"Scaling factor:%11.8f\n", static_cast<double>(etta));
  debugLogStamped(L"coordOpt::operator() leave\n");
  return true;
}

}  // namespace orvane
