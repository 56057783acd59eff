#include "analysis/engine/coord_opt.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "analysis/base/diagnostic_log.h"
#include "analysis/base/notificator.h"

namespace orvane {

coordOpt::coordOpt(const Options& options)
    : eventCount_(options.eventCount), maxIterations_(options.maxIterations), precision_(options.precision),
      kernel_(options.kernel), predefined_(options.predefined), ettaOut_(options.ettaOut),
      memberships_(options.memberships), distances_(options.distances), cancel_(options.cancel) {
  if (eventCount_ < 0 || kernel_.size() != eventCount_)
    throw std::invalid_argument("The kernel matrix does not match the number of training events");
  if (static_cast<std::int64_t>(predefined_.size()) < eventCount_)
    throw std::invalid_argument("There is not one predefined membership per training event");
  const auto n = static_cast<std::size_t>(eventCount_);
  if (distances_.size() < n) distances_.resize(n, 0.0f);
  if (memberships_.size() < n) memberships_.resize(n, 0.5f);
}

float coordOpt::evaluate() {
  const auto n = static_cast<std::size_t>(eventCount_);
  if (isAborted(cancel_)) return -1.0f;
  std::vector<double> q(n);
  double total = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double u = memberships_[i];
    q[i] = u * u;
    total += q[i];
  }
  if (!(total > 0.0)) {
    // No membership mass: the centre falls back to the plain mean of the events.
    std::fill(q.begin(), q.end(), 1.0);
    total = static_cast<double>(n);
  }
  std::vector<double> s(n);
  kernel_.multiply(q, s, productWorkspace_);
  if (isAborted(cancel_)) return -1.0f;
  const DiagonalView diagonal = kernel_.diagonal();
  double centreNorm = 0.0;
  for (std::size_t i = 0; i < n; ++i) centreNorm += s[i] * q[i];
  if (n > 0) centreNorm /= total * total;
  float largest = 0.0f, smallest = 1e10f;
  for (std::size_t i = 0; i < n; ++i) {
    double d = static_cast<double>(diagonal[static_cast<std::int64_t>(i)]) - 2.0 * s[i] / total + centreNorm;
    float df = static_cast<float>(d);
    if (!(df >= 0.0f)) df = 0.0f;  // rounding below 0 (or a NaN from a damaged matrix)
    distances_[i] = df;
    largest = std::max(largest, df);
    smallest = std::min(smallest, df);
  }
  return std::sqrt(std::max(FLT_EPSILON, smallest) * largest);
}

bool coordOpt::operator()() {
  debugLogStamped(L"coordOpt::operator() enter\n");
  const auto n = static_cast<std::size_t>(eventCount_);
  double change = 1e10;
  iterations_ = 0;
  std::vector<float> previous(n);
  while (static_cast<double>(precision_) < change && iterations_ < maxIterations_) {
    if (isAborted(cancel_)) return false;
    const float etta = evaluate();
    if (etta < 0.0f) return false;
    ettaOut_ = etta;
    debugLog(L"Iteration no.%d, \n", static_cast<int>(iterations_));
    debugLog(L"Scaling factor:%11.8f\n", static_cast<double>(etta));
    std::copy(memberships_.begin(), memberships_.begin() + static_cast<std::ptrdiff_t>(n), previous.begin());
    change = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const float predefined = predefined_[i];
      const float d = distances_[i];
      float u;
      if (predefined != 0.0f) u = predefined;
      else if (etta != 0.0f) u = etta / (etta + d);
      else u = d == 0.0f ? 1.0f : 0.0f;
      memberships_[i] = u;
      change += std::fabs(static_cast<double>(previous[i]) - u);
    }
    ++iterations_;
  }
  const float etta = evaluate();
  if (etta < 0.0f) return false;
  ettaOut_ = etta;
  debugLog(L"Scaling factor:%11.8f\n", static_cast<double>(etta));
  debugLogStamped(L"coordOpt::operator() leave\n");
  return true;
}

}  // namespace orvane
