// Eigen decomposition of a symmetric matrix: Householder reduction to tridiagonal form with
// the transformations accumulated, then the implicit QL method with shifts, then an
// ascending selection sort of the eigenvalues that moves their eigenvectors alike.
//
// The working matrix is kept transposed (wt[b][a] is the element (a, b) of the textbook
// formulation), because every inner loop of both phases walks a column of that formulation:
// transposed, those walks are contiguous.
#include <cmath>
#include <vector>

#include "analysis/engine/svd.h"

namespace orvane {

namespace {

struct Transposed {
  std::int64_t n;
  std::vector<double> data;
  // Element (a, b) of the textbook matrix.
  double& operator()(std::int64_t a, std::int64_t b) noexcept {
    return data[static_cast<std::size_t>(b * n + a)];
  }
  double* column(std::int64_t b) noexcept { return data.data() + b * n; }
};

// Householder tridiagonalisation of the symmetric matrix in z. On return d holds the diagonal
// and e the sub-diagonal (e[0] = 0) of the tridiagonal form; with vectors, z holds the
// orthogonal transformation; without, z is scratch.
void tridiagonalise(Transposed& z, std::vector<double>& d, std::vector<double>& e, bool vectors) {
  const std::int64_t n = z.n;
  for (std::int64_t j = 0; j < n; ++j) d[j] = z(n - 1, j);
  for (std::int64_t i = n - 1; i > 0; --i) {
    double scale = 0.0, h = 0.0;
    // The step for row 1 never scales: a one-element reflection is the identity.
    if (i > 1)
      for (std::int64_t k = 0; k < i; ++k) scale += std::fabs(d[k]);
    if (scale == 0.0) {
      e[i] = d[i - 1];
      for (std::int64_t j = 0; j < i; ++j) {
        d[j] = z(i - 1, j);
        z(i, j) = 0.0;
        z(j, i) = 0.0;
      }
    } else {
      for (std::int64_t k = 0; k < i; ++k) {
        d[k] /= scale;
        h += d[k] * d[k];
      }
      double f = d[i - 1];
      double g = std::sqrt(h);
      if (f > 0) g = -g;
      e[i] = scale * g;
      h -= f * g;
      d[i - 1] = f - g;
      for (std::int64_t j = 0; j < i; ++j) e[j] = 0.0;
      for (std::int64_t j = 0; j < i; ++j) {
        f = d[j];
        z(j, i) = f;
        g = e[j] + z(j, j) * f;
        const double* col = z.column(j);
        for (std::int64_t k = j + 1; k <= i - 1; ++k) {
          g += col[k] * d[k];
          e[k] += col[k] * f;
        }
        e[j] = g;
      }
      f = 0.0;
      for (std::int64_t j = 0; j < i; ++j) {
        e[j] /= h;
        f += e[j] * d[j];
      }
      const double hh = f / (h + h);
      for (std::int64_t j = 0; j < i; ++j) e[j] -= hh * d[j];
      for (std::int64_t j = 0; j < i; ++j) {
        f = d[j];
        g = e[j];
        double* col = z.column(j);
        for (std::int64_t k = j; k <= i - 1; ++k) col[k] -= (f * e[k] + g * d[k]);
        d[j] = z(i - 1, j);
        z(i, j) = 0.0;
      }
    }
    d[i] = h;
  }
  if (!vectors) {
    for (std::int64_t j = 0; j < n; ++j) d[j] = z(j, j);
    e[0] = 0.0;
    return;
  }
  // Accumulate the transformations.
  for (std::int64_t i = 0; i < n - 1; ++i) {
    z(n - 1, i) = z(i, i);
    z(i, i) = 1.0;
    const double h = d[i + 1];
    if (h != 0.0) {
      const double* next = z.column(i + 1);
      for (std::int64_t k = 0; k <= i; ++k) d[k] = next[k] / h;
      for (std::int64_t j = 0; j <= i; ++j) {
        double* col = z.column(j);
        double g = 0.0;
        for (std::int64_t k = 0; k <= i; ++k) g += next[k] * col[k];
        for (std::int64_t k = 0; k <= i; ++k) col[k] -= g * d[k];
      }
    }
    double* next = z.column(i + 1);
    for (std::int64_t k = 0; k <= i; ++k) next[k] = 0.0;
  }
  for (std::int64_t j = 0; j < n; ++j) {
    d[j] = z(n - 1, j);
    z(n - 1, j) = 0.0;
  }
  z(n - 1, n - 1) = 1.0;
  e[0] = 0.0;
}

// Implicit QL with shifts on the tridiagonal form (d, e). Returns -1, or the index of the
// eigenvalue that needed more than maxIterations sweeps.
std::int32_t diagonaliseTridiagonal(Transposed& z, std::vector<double>& d, std::vector<double>& e,
                                    bool vectors, std::int32_t maxIterations) {
  const std::int64_t n = z.n;
  for (std::int64_t i = 1; i < n; ++i) e[i - 1] = e[i];
  e[n - 1] = 0.0;
  double f = 0.0, tst1 = 0.0;
  for (std::int64_t l = 0; l < n; ++l) {
    tst1 = std::max(tst1, std::fabs(d[l]) + std::fabs(e[l]));
    // e[n - 1] is 0, so the search always stops.
    std::int64_t m = l;
    while (m < n - 1 && std::fabs(e[m]) + tst1 != tst1) ++m;
    if (m > l) {
      std::int32_t iterations = 0;
      do {
        if (iterations == maxIterations) return static_cast<std::int32_t>(l);
        ++iterations;
        double g = d[l];
        double p = (d[l + 1] - g) / (2.0 * e[l]);
        double r = std::sqrt(p * p + 1.0);
        if (p < 0) r = -r;
        d[l] = e[l] / (p + r);
        d[l + 1] = e[l] * (p + r);
        const double dl1 = d[l + 1];
        double h = g - d[l];
        for (std::int64_t i = l + 2; i < n; ++i) d[i] -= h;
        f += h;
        p = d[m];
        double c = 1.0, c2 = 1.0, c3 = 1.0, s = 0.0, s2 = 0.0;
        const double el1 = e[l + 1];
        for (std::int64_t i = m - 1; i >= l; --i) {
          c3 = c2;
          c2 = c;
          s2 = s;
          g = c * e[i];
          h = c * p;
          r = std::sqrt(p * p + e[i] * e[i]);
          e[i + 1] = s * r;
          s = e[i] / r;
          c = p / r;
          p = c * d[i] - s * g;
          d[i + 1] = h + s * (c * g + s * d[i]);
          if (vectors) {
            double* a = z.column(i);
            double* b = z.column(i + 1);
            for (std::int64_t k = 0; k < n; ++k) {
              const double t = b[k];
              b[k] = s * a[k] + c * t;
              a[k] = c * a[k] - s * t;
            }
          }
        }
        p = -s * s2 * c3 * el1 * e[l] / dl1;
        e[l] = s * p;
        d[l] = c * p;
      } while (std::fabs(e[l]) + tst1 != tst1);
    }
    d[l] += f;
    e[l] = 0.0;
  }
  return SVD::kConverged;
}

}  // namespace

SVDSymm::SVDSymm(std::int64_t n, std::uint16_t flags)
    : SVD(n, n, 0.0f, 0.0f, static_cast<std::uint16_t>(flags & ~kRightVectors)) {
  allocate(n, n);
}

std::int32_t SVDSymm::compute() {
  const std::int64_t n = columns_;
  if (n <= 0) return status_ = kBadSize;
  if (uRows_.empty()) return status_ = kNoWorkingMatrix;
  if (!inputFinite()) return status_ = 0;
  const bool vectors = (flags_ & kLeftVectors) != 0;
  Transposed z{n, std::vector<double>(static_cast<std::size_t>(n * n))};
  // The input is symmetric, so its transpose is itself.
  for (std::int64_t i = 0; i < n; ++i)
    for (std::int64_t j = 0; j < n; ++j) z(i, j) = uRows_[static_cast<std::size_t>(i)][j];
  std::vector<double> d(static_cast<std::size_t>(n)), e(static_cast<std::size_t>(n));
  tridiagonalise(z, d, e, vectors);
  const std::int32_t result = diagonaliseTridiagonal(z, d, e, vectors, maxIterations_);
  if (result == kConverged) {
    // Selection sort into ascending order; a later position replaces the candidate only when
    // strictly smaller, and an eigenvalue moves together with its eigenvector.
    for (std::int64_t i = 0; i + 1 < n; ++i) {
      std::int64_t k = i;
      for (std::int64_t j = i + 1; j < n; ++j)
        if (d[j] < d[k]) k = j;
      if (k != i) {
        std::swap(d[k], d[i]);
        if (vectors) {
          double* a = z.column(i);
          double* b = z.column(k);
          for (std::int64_t r = 0; r < n; ++r) std::swap(a[r], b[r]);
        }
      }
    }
  }
  for (std::int64_t i = 0; i < n; ++i) {
    values_[static_cast<std::size_t>(i)] = static_cast<float>(d[i]);
    work_[static_cast<std::size_t>(i)] = static_cast<float>(e[i]);
  }
  if (vectors)
    for (std::int64_t i = 0; i < n; ++i)
      for (std::int64_t j = 0; j < n; ++j) uRows_[static_cast<std::size_t>(i)][j] = static_cast<float>(z(i, j));
  return status_ = checkedStatus(result);
}

}  // namespace orvane
