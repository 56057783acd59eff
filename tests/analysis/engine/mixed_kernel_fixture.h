// The kernel matrix of generated events with mixed columns (4 continuous, 3 plain discrete,
// 1 string column over 60 values with a complete similarity matrix) in three groups, filled
// by the kernel calculator: a realistic matrix for comparing the learning passes.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

#include "analysis/engine/compiled_event.h"
#include "analysis/engine/kernel_calculator.h"
#include "analysis/engine/model_statistics.h"
#include "analysis/engine/string_matrix.h"
#include "analysis/engine/symmetric_matrix.h"

namespace orvane::testing {

// 8 columns: 4 continuous, 3 plain discrete and 1 string column over 60 values.
struct MixedColumnModel {
  ModelColumns columns;
  ModelStatistics statistics;
  MixedColumnModel() {
    for (int c = 0; c < 8; ++c) {
      ColumnDefinition d;
      d.type = c < 4 ? MiningDataType::kContinuousFloat : MiningDataType::kDiscreteText;
      d.useSmartStrings = c == 7;
      d.name = L"c" + std::to_wstring(c);
      columns.push_back(d);
    }
    statistics = ModelStatistics(columns);
    for (int c = 0; c < 4; ++c) statistics[c].weightDivSigma = 0.1f;
    statistics[7].stringStatistics.weighDivNColumns = 0.05f;
    auto strings = std::make_unique<StringMatrix>(60, 60);
    for (int a = 0; a < 60; ++a)
      for (int b = 0; b < 60; ++b)
        strings->matrix().at(a, b) = a == b ? 10.0f : 10.0f / (1.0f + static_cast<float>(std::abs(a - b)));
    statistics[7].stringStatistics.setMatrix(std::move(strings));
  }
};

// n events of `rows` rows each, in three groups of shifted continuous values.
inline CompiledEventList mixedColumnEvents(std::int64_t n, int rows, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> number(0.0f, 2.0f);
  std::uniform_int_distribution<int> discrete(0, 5), text(0, 59);
  CompiledEventList events;
  for (std::int64_t e = 0; e < n; ++e) {
    CompiledEvent& event = events.addEvent(8, 0);
    const int group = static_cast<int>(e % 3);
    for (int r = 0; r < rows; ++r) {
      EventRow row(8, 0);
      float compiled[8];
      for (int c = 0; c < 4; ++c) row.values[c] = compiled[c] = number(rng) + 4.0f * static_cast<float>(group);
      for (int c = 4; c < 7; ++c) {
        const int v = discrete(rng);
        row.values[c] = static_cast<float>(v);
        compiled[c] = 0.05f * static_cast<float>(v + 1);
      }
      row.values[7] = compiled[7] = static_cast<float>(text(rng));
      event.appendRow(row, compiled);
    }
  }
  return events;
}

// The matrix of matrix.size() one-row events filled by the multiplicative kernel.
inline void fillMixedColumnKernel(SymmetricMatrix& matrix, unsigned seed) {
  const MixedColumnModel model;
  const CompiledEventList events = mixedColumnEvents(matrix.size(), 1, seed);
  MultiplicativeKernelType kernel(true, 0);
  KernelCalculator calculator(model.columns, model.statistics, kernel, false);
  calculator.fillMatrix(events, matrix);
}

}  // namespace orvane::testing
