// Singular value decomposition by Householder bidiagonalisation and implicit-shift QR sweeps
// (Golub-Reinsch). SVD2 and SVD1 share this code and differ in three places only: SVD2 scales
// each Householder step by the sum of magnitudes of its elements and skips it when that sum
// is 0, SVD1 does not scale and skips a step whose sum of squares is not above tol; SVD2 with
// flag 8 tests negligibility against the norm (|x| + norm = norm), otherwise |x| <= eps x norm.
#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/engine/svd.h"

namespace orvane {

namespace {

struct GolubReinschOptions {
  bool scaledSteps;        // SVD2: scale by the sum of magnitudes
  double tol;              // SVD1: skip a step whose sum of squares is not above tol
  bool normRelativeTest;   // |x| + norm == norm instead of |x| <= eps x norm
  double eps;
  bool leftVectors;
  bool rightVectors;
  std::int32_t maxIterations;
};

// Prepares a Householder step on the elements x(k), k in [from, to), of a column or a row:
// scaled by the sum of their magnitudes and skipped when that is 0 (SVD2), or unscaled and
// skipped when their sum of squares is not above tol (SVD1). Sets scale (1 when unscaled) and
// the sum of squares s of the (scaled) elements; returns whether the step is carried out.
template <class Element>
bool prepareStep(Element x, std::int64_t from, std::int64_t to, const GolubReinschOptions& o,
                 double& scale, double& s) {
  s = 0.0;
  if (!o.scaledSteps) {
    scale = 1.0;
    for (std::int64_t k = from; k < to; ++k) s += x(k) * x(k);
    return s > o.tol;
  }
  scale = 0.0;
  for (std::int64_t k = from; k < to; ++k) scale += std::fabs(x(k));
  if (scale == 0.0) return false;
  for (std::int64_t k = from; k < to; ++k) {
    x(k) /= scale;
    s += x(k) * x(k);
  }
  return true;
}

double signOf(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }
double hypotenuse(double a, double b) { return std::sqrt(a * a + b * b); }

// a: m x n row-major, overwritten by U (m x n). w: n values, rv1: n off-diagonals, v: n x n.
std::int32_t golubReinsch(std::vector<double>& a, std::int64_t m, std::int64_t n,
                          std::vector<double>& w, std::vector<double>& rv1, std::vector<double>& v,
                          const GolubReinschOptions& o) {
  auto A = [&](std::int64_t i, std::int64_t j) -> double& { return a[static_cast<std::size_t>(i * n + j)]; };
  auto V = [&](std::int64_t i, std::int64_t j) -> double& { return v[static_cast<std::size_t>(i * n + j)]; };

  double g = 0.0, scale = 0.0, norm = 0.0;
  std::int64_t l = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    l = i + 1;
    rv1[static_cast<std::size_t>(i)] = scale * g;
    g = 0.0;
    double s = 0.0;
    scale = 0.0;
    if (i < m) {
      if (prepareStep([&](std::int64_t k) -> double& { return A(k, i); }, i, m, o, scale, s)) {
        const double f = A(i, i);
        g = -signOf(std::sqrt(s), f);
        const double h = f * g - s;
        A(i, i) = f - g;
        for (std::int64_t j = l; j < n; ++j) {
          double sum = 0.0;
          for (std::int64_t k = i; k < m; ++k) sum += A(k, i) * A(k, j);
          const double factor = sum / h;
          for (std::int64_t k = i; k < m; ++k) A(k, j) += factor * A(k, i);
        }
        for (std::int64_t k = i; k < m; ++k) A(k, i) *= scale;
      }
    }
    w[static_cast<std::size_t>(i)] = scale * g;
    g = 0.0;
    s = 0.0;
    scale = 0.0;
    if (i < m && i != n - 1) {
      if (prepareStep([&](std::int64_t k) -> double& { return A(i, k); }, l, n, o, scale, s)) {
        const double f = A(i, l);
        g = -signOf(std::sqrt(s), f);
        const double h = f * g - s;
        A(i, l) = f - g;
        for (std::int64_t k = l; k < n; ++k) rv1[static_cast<std::size_t>(k)] = A(i, k) / h;
        for (std::int64_t j = l; j < m; ++j) {
          double sum = 0.0;
          for (std::int64_t k = l; k < n; ++k) sum += A(j, k) * A(i, k);
          for (std::int64_t k = l; k < n; ++k) A(j, k) += sum * rv1[static_cast<std::size_t>(k)];
        }
        for (std::int64_t k = l; k < n; ++k) A(i, k) *= scale;
      }
    }
    norm = std::max(norm, std::fabs(w[static_cast<std::size_t>(i)]) + std::fabs(rv1[static_cast<std::size_t>(i)]));
  }
  const double eps = o.eps * norm;

  if (o.rightVectors) {
    for (std::int64_t i = n - 1; i >= 0; --i) {
      if (i < n - 1) {
        if (g != 0.0) {
          for (std::int64_t j = l; j < n; ++j) V(j, i) = (A(i, j) / A(i, l)) / g;
          for (std::int64_t j = l; j < n; ++j) {
            double sum = 0.0;
            for (std::int64_t k = l; k < n; ++k) sum += A(i, k) * V(k, j);
            for (std::int64_t k = l; k < n; ++k) V(k, j) += sum * V(k, i);
          }
        }
        for (std::int64_t j = l; j < n; ++j) V(i, j) = V(j, i) = 0.0;
      }
      V(i, i) = 1.0;
      g = rv1[static_cast<std::size_t>(i)];
      l = i;
    }
  }
  if (o.leftVectors) {
    for (std::int64_t i = std::min(m, n) - 1; i >= 0; --i) {
      l = i + 1;
      g = w[static_cast<std::size_t>(i)];
      for (std::int64_t j = l; j < n; ++j) A(i, j) = 0.0;
      if (g != 0.0) {
        g = 1.0 / g;
        for (std::int64_t j = l; j < n; ++j) {
          double sum = 0.0;
          for (std::int64_t k = l; k < m; ++k) sum += A(k, i) * A(k, j);
          const double f = (sum / A(i, i)) * g;
          for (std::int64_t k = i; k < m; ++k) A(k, j) += f * A(k, i);
        }
        for (std::int64_t j = i; j < m; ++j) A(j, i) *= g;
      } else {
        for (std::int64_t j = i; j < m; ++j) A(j, i) = 0.0;
      }
      A(i, i) += 1.0;
    }
  }

  auto negligible = [&](double x) {
    return o.normRelativeTest ? std::fabs(x) + norm == norm : std::fabs(x) <= eps;
  };
  const std::int64_t uRows = o.leftVectors ? m : 0;
  const std::int64_t vRows = o.rightVectors ? n : 0;
  for (std::int64_t k = n - 1; k >= 0; --k) {
    for (std::int32_t iteration = 0;; ++iteration) {
      bool cancel = true;
      std::int64_t nm = 0;
      for (l = k; l >= 0; --l) {
        nm = l - 1;
        // rv1[0] is always 0, so the search stops at l = 0 at the latest.
        if (negligible(rv1[static_cast<std::size_t>(l)])) {
          cancel = false;
          break;
        }
        if (negligible(w[static_cast<std::size_t>(nm)])) break;
      }
      if (cancel) {
        double c = 0.0, s = 1.0;
        for (std::int64_t i = l; i <= k; ++i) {
          const double f = s * rv1[static_cast<std::size_t>(i)];
          rv1[static_cast<std::size_t>(i)] = c * rv1[static_cast<std::size_t>(i)];
          if (negligible(f)) break;
          g = w[static_cast<std::size_t>(i)];
          double h = hypotenuse(f, g);
          w[static_cast<std::size_t>(i)] = h;
          h = 1.0 / h;
          c = g * h;
          s = -f * h;
          for (std::int64_t j = 0; j < uRows; ++j) {
            const double y = A(j, nm), z = A(j, i);
            A(j, nm) = y * c + z * s;
            A(j, i) = z * c - y * s;
          }
        }
      }
      double z = w[static_cast<std::size_t>(k)];
      if (l == k) {
        if (z < 0.0) {
          w[static_cast<std::size_t>(k)] = -z;
          for (std::int64_t j = 0; j < vRows; ++j) V(j, k) = -V(j, k);
        }
        break;
      }
      if (iteration == o.maxIterations) return static_cast<std::int32_t>(k);
      double x = w[static_cast<std::size_t>(l)];
      nm = k - 1;
      double y = w[static_cast<std::size_t>(nm)];
      g = rv1[static_cast<std::size_t>(nm)];
      double h = rv1[static_cast<std::size_t>(k)];
      double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
      g = hypotenuse(f, 1.0);
      f = ((x - z) * (x + z) + h * ((y / (f + signOf(g, f))) - h)) / x;
      double c = 1.0, s = 1.0;
      for (std::int64_t j = l; j <= nm; ++j) {
        const std::int64_t i = j + 1;
        g = rv1[static_cast<std::size_t>(i)];
        y = w[static_cast<std::size_t>(i)];
        h = s * g;
        g = c * g;
        z = hypotenuse(f, h);
        rv1[static_cast<std::size_t>(j)] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        for (std::int64_t jj = 0; jj < vRows; ++jj) {
          const double xv = V(jj, j), zv = V(jj, i);
          V(jj, j) = xv * c + zv * s;
          V(jj, i) = zv * c - xv * s;
        }
        z = hypotenuse(f, h);
        w[static_cast<std::size_t>(j)] = z;
        if (z != 0.0) {
          z = 1.0 / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        for (std::int64_t jj = 0; jj < uRows; ++jj) {
          const double ya = A(jj, j), za = A(jj, i);
          A(jj, j) = ya * c + za * s;
          A(jj, i) = za * c - ya * s;
        }
      }
      rv1[static_cast<std::size_t>(l)] = 0.0;
      rv1[static_cast<std::size_t>(k)] = f;
      w[static_cast<std::size_t>(k)] = x;
    }
  }
  return SVD::kConverged;
}

// Runs the shared algorithm on the float working matrix of an SVD2 or SVD1.
std::int32_t runGolubReinsch(std::int64_t m, std::int64_t n, std::vector<float*>& uRows,
                             std::vector<float*>& vRows, std::vector<float>& values,
                             std::vector<float>& work, const GolubReinschOptions& options) {
  std::vector<double> a(static_cast<std::size_t>(m * n));
  for (std::int64_t i = 0; i < m; ++i)
    for (std::int64_t j = 0; j < n; ++j) a[static_cast<std::size_t>(i * n + j)] = uRows[static_cast<std::size_t>(i)][j];
  std::vector<double> w(static_cast<std::size_t>(n)), rv1(static_cast<std::size_t>(n));
  std::vector<double> v(options.rightVectors ? static_cast<std::size_t>(n * n) : 0);
  const std::int32_t status = golubReinsch(a, m, n, w, rv1, v, options);
  for (std::int64_t i = 0; i < n; ++i) {
    values[static_cast<std::size_t>(i)] = static_cast<float>(w[static_cast<std::size_t>(i)]);
    work[static_cast<std::size_t>(i)] = static_cast<float>(rv1[static_cast<std::size_t>(i)]);
  }
  if (options.leftVectors)
    for (std::int64_t i = 0; i < m; ++i)
      for (std::int64_t j = 0; j < n; ++j)
        uRows[static_cast<std::size_t>(i)][j] = static_cast<float>(a[static_cast<std::size_t>(i * n + j)]);
  if (options.rightVectors)
    for (std::int64_t i = 0; i < n; ++i)
      for (std::int64_t j = 0; j < n; ++j)
        vRows[static_cast<std::size_t>(i)][j] = static_cast<float>(v[static_cast<std::size_t>(i * n + j)]);
  return status;
}

}  // namespace

SVD2::SVD2(std::int64_t m, std::int64_t n, float eps, std::uint16_t flags) : SVD(m, n, eps, 0.0f, flags) {
  allocate(m, n);
}

std::int32_t SVD2::compute() {
  if (rows_ <= 0 || columns_ <= 0) return status_ = kBadSize;
  if (uRows_.empty()) return status_ = kNoWorkingMatrix;
  if (!inputFinite()) return status_ = 0;
  const GolubReinschOptions options{true, 0.0, (flags_ & kNormRelativeTest) != 0, eps_,
                                    (flags_ & kLeftVectors) != 0, (flags_ & kRightVectors) != 0,
                                    maxIterations_};
  return status_ = checkedStatus(runGolubReinsch(rows_, columns_, uRows_, vRows_, values_, work_, options));
}

SVD1::SVD1(std::int64_t m, std::int64_t n, float eps, float tol, std::uint16_t flags)
    : SVD(m, n, eps, tol, static_cast<std::uint16_t>(n < m ? flags | kWorkingMatrix : flags)) {
  allocate(m, std::max(m, n));
}

std::int32_t SVD1::compute() {
  if (rows_ <= 0 || columns_ <= 0) return status_ = kBadSize;
  if (uRows_.empty()) return status_ = kNoWorkingMatrix;
  if (!inputFinite()) return status_ = 0;
  const GolubReinschOptions options{false, static_cast<double>(tol_), false, eps_,
                                    (flags_ & kLeftVectors) != 0, (flags_ & kRightVectors) != 0,
                                    maxIterations_};
  status_ = checkedStatus(runGolubReinsch(rows_, columns_, uRows_, vRows_, values_, work_, options));
  if ((flags_ & kLeftVectors) && rows_ > columns_) {
    // The columns beyond n complete U with identity rows.
    for (std::int64_t i = 0; i < rows_; ++i)
      for (std::int64_t j = columns_; j < rows_; ++j) uRows_[static_cast<std::size_t>(i)][j] = i == j ? 1.0f : 0.0f;
  }
  return status_;
}

}  // namespace orvane
