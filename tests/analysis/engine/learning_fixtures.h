// Kernel matrices of small point clouds for the learning tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "analysis/engine/symmetric_matrix.h"

namespace orvane::testing {

struct Point {
  double x, y;
};

// Points around the given centres (count each), spread by sigma, in a fixed random order.
inline std::vector<Point> clusteredPoints(const std::vector<Point>& centres, int count, double sigma,
                                          unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, sigma);
  std::vector<Point> points;
  for (int k = 0; k < count; ++k)
    for (const Point& c : centres) points.push_back({c.x + noise(rng), c.y + noise(rng)});
  return points;
}

// Gaussian kernel exp(-|a - b|^2 / width) of every pair.
inline void fillGaussian(SymmetricMatrix& m, const std::vector<Point>& p, double width) {
  for (std::size_t i = 0; i < p.size(); ++i)
    for (std::size_t j = i; j < p.size(); ++j) {
      const double dx = p[i].x - p[j].x, dy = p[i].y - p[j].y;
      m.element(static_cast<std::int64_t>(i), static_cast<std::int64_t>(j)) =
          static_cast<float>(std::exp(-(dx * dx + dy * dy) / width));
    }
}

// The outputs of one learning run.
struct Trained {
  EventIndexList basis;
  std::vector<float> weights;
  float q = 0, etta = 0;
};

// Two runs of the same training (on different thread counts, say) gave the same bits.
inline void expectSameTraining(const Trained& a, const Trained& b) {
  EXPECT_EQ(a.basis, b.basis);
  EXPECT_EQ(a.weights, b.weights);
  EXPECT_EQ(a.q, b.q);
  EXPECT_EQ(a.etta, b.etta);
}

}  // namespace orvane::testing
