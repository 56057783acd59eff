// Small trained clusters over continuous columns for the classification tests, a collection
// that records what it receives, and a preprocessor that decides every event.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "analysis/base/model_columns.h"
#include "analysis/engine/classification_preprocessor.h"
#include "analysis/engine/classificator.h"
#include "analysis/engine/classified_event_collection.h"
#include "analysis/engine/compiled_event.h"
#include "analysis/engine/event_accessor.h"
#include "analysis/engine/kernel_type.h"
#include "analysis/engine/learning_results.h"
#include "analysis/engine/model_statistics.h"
#include "analysis/engine/sequence_settings.h"

namespace orvane::testing {

using Rows = std::vector<std::vector<float>>;

// An event whose values and compiled values are the rows given.
inline CompiledEvent makeEvent(const Rows& rows) {
  const auto width = static_cast<std::int32_t>(rows.empty() ? 0 : rows[0].size());
  CompiledEvent e(width, 0);
  for (const auto& r : rows) {
    EventRow row(width, 0);
    row.values = r;
    e.appendRow(row, r.data());
  }
  return e;
}

// Decides every event with the same membership, as precedents or rules may.
struct DecidesEveryEvent : ClassificationPreprocessor {
  explicit DecidesEveryEvent(float membership_p) : membership(membership_p) {}
  bool applyWithReason(const CompiledEvent&, const ModelStatistics&, float& m, TopmostResult&) override {
    m = membership;
    return true;
  }
  bool apply(const CompiledEvent&, const ModelStatistics&, float& m) override {
    m = membership;
    return true;
  }
  float membership;
};

// Continuous columns c0, c1, ... each scaled by 1, so that on one row
// K(a, b) = exp(-sum (a_j - b_j)^2) and on sequences the sum of that over the common rows.
struct TinyModel {
  explicit TinyModel(int width) {
    for (int c = 0; c < width; ++c) {
      ColumnDefinition d;
      d.name = L"c" + std::to_wstring(c);
      d.type = MiningDataType::kContinuousFloat;
      columns.push_back(d);
    }
    statistics = ModelStatistics(columns);
    for (auto& s : statistics) s.weightDivSigma = 1.0f;
  }
  // The statistics point into the columns: a model stays where it was made.
  TinyModel(const TinyModel&) = delete;
  TinyModel& operator=(const TinyModel&) = delete;

  void addBasis(const Rows& rows, float weight, float membership) {
    basis.push_back(makeEvent(rows));
    results.weights.push_back(weight);
    results.memberships.push_back(membership);
  }

  std::unique_ptr<Classificator> classificator(const TopmostSettings& settings,
                                               ClassificationPreprocessor* preprocessor = nullptr,
                                               const INotificator* cancel = nullptr) {
    return std::make_unique<Classificator>(Classificator::Options{
        .columns = columns,
        .sequenceSettings = sequence,
        .statistics = statistics,
        .kernelType = kernel,
        .normalised = normalised,
        .basisEvents = basis,
        .learningResults = results,
        .settings = settings,
        .preprocessor = preprocessor,
        .chartWeights = ChartWeights{results.xweights, results.yweights, results.zweights},
        .cancel = cancel});
  }

  ModelColumns columns;
  ModelStatistics statistics;
  SequenceSettings sequence;
  AdditiveKernelType kernel;
  bool normalised = false;
  CompiledEventList basis;
  LearningResults results;
};

// What a collection received for one event.
struct Received {
  float membership = 0;
  const TopmostResult* marker = nullptr;  // the verdict when it was a marker
  TopmostResult verdict;                  // a copy of any other verdict
  float coordinates[6] = {};
  std::vector<float> impacts;             // empty when none were given
  std::vector<float> values;              // row 0 of the event
};

// What a collection is handed for one event, as a record.
inline Received record(const EventAccessor& event, float membership, const TopmostResult* verdict,
                       const EventCoordinates& at, const float* impacts) {
  Received r;
  r.membership = membership;
  r.marker = verdictMarker(verdict);
  if (r.marker == nullptr && verdict != nullptr) r.verdict = *verdict;
  const float c[6] = {at.chartX, at.chartY, at.chartZ, at.polarX, at.polarY, at.polarZ};
  std::copy(c, c + 6, r.coordinates);
  const auto width = static_cast<std::size_t>(event.columnCount());
  if (impacts != nullptr) r.impacts.assign(impacts, impacts + width);
  const CompiledEvent& e = event.event();
  if (e.rowCount() > 0) r.values.assign(e.values(0), e.values(0) + e.width());
  return r;
}

struct RecordingCollection : ClassifiedEventCollection {
  RecordingCollection() : ClassifiedEventCollection(StandardTopmostNames()) {}
  void add(const EventAccessor& event, float membership, const TopmostResult* verdict,
           const EventCoordinates& at, const float* impacts) override {
    ClassifiedEventCollection::add(event, membership, verdict, at, impacts);
    received.push_back(record(event, membership, verdict, at, impacts));
    if (onAdd) onAdd();
  }
  std::vector<Received> received;
  std::function<void()> onAdd;
};

}  // namespace orvane::testing
