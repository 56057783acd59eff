// A small realistic model for the model store tests: four columns of every kind (a smart-string
// text column, a plain text column, a discrete integer column and a continuous one), their
// trained statistics, three basis events of two rows, learning results and precedents.
#pragma once

#include <cmath>
#include <memory>

#include "analysis/engine/model_statistics.h"
#include "analysis/engine/string_similarity.h"
#include "analysis/store/serializer.h"

namespace orvane::store_testing {

inline ColumnDefinition definition(const wchar_t* name, std::int32_t type) {
  ColumnDefinition d;
  d.name = name;
  d.type = type;
  d.kindFactor = defaultKindFactor(type);
  return d;
}

inline ModelColumns realisticColumns() {
  ModelColumns columns;
  ColumnDefinition src = definition(L"src", MiningDataType::kDiscreteText);
  src.weight = 0.1f;
  src.useSmartStrings = true;
  src.stringDelimiters = L"./";
  src.sortedParts = true;
  src.maxLength = 40;
  src.caseSensitive = true;
  src.stringAlgorithmWeights[0] = 0.5f;
  src.stringAlgorithmWeights[1] = 0.25f;
  src.stringAlgorithmCoeffs[0] = 1.0f;
  src.stringAlgorithmCoeffs[3] = 1.0f / 3.0f;
  columns.push_back(src);
  columns.push_back(definition(L"proto", MiningDataType::kDiscreteText));
  ColumnDefinition port = definition(L"port", MiningDataType::kDiscreteFloat);
  port.sigmaPower = StandardPowerDegrees::kSquareRoot;
  port.discreteAlgorithm = 2;
  port.rangeNumber = 7;
  columns.push_back(port);
  columns.push_back(definition(L"bytes", MiningDataType::kContinuousFloat));
  return columns;
}

// Statistics over columns (which must outlive them), finalised as a training would leave them.
inline ModelStatistics realisticStatistics(const ModelColumns& columns) {
  ModelStatistics s(columns);
  s.longestSequence = 2;
  for (const wchar_t* v : {L"10.0.0.1", L"10.0.0.2", L"  Spaced  ", L"<&\"'>"}) s[0].dictionary.add(Variant(v));
  s[0].stringStatistics.weighDivNColumns = 0.0125f;
  s[0].stringStatistics.fillInMatrix(s[0].dictionary, columns[0].stringDelimiters, true, 40, true,
                                     StringComparer(columns[0]));
  for (const wchar_t* v : {L"tcp", L"udp", L"icmp"}) s[1].dictionary.add(Variant(v));
  s[1].dictionary.setCount(Variant(L"tcp"), 70);
  s[1].probabilities = {0.7f, 0.2f, 0.1f, 0.25f};
  s[1].weightDivNStates2 = 1.0f / 3.0f;
  // Keys that a loose text form would merge or change.
  s[2].dictionary.add(Variant(0.1 + 0.2));
  s[2].dictionary.add(Variant(0.3));
  s[2].dictionary.add(Variant(std::int32_t{443}));
  s[2].dictionary.add(Variant::null());
  s[2].probabilities = {0.1f, 0.2f, 0.3f, 0.4f, 0.2f};
  s[2].weightDivNStates2 = 0.0625f;
  s[3].N = 3000;
  s[3].sigma = 40.123f;
  s[3].sum = 2400000.123456789;
  s[3].sumOfSquares = 2.3e12 / 3.0;
  s[3].weightDivSigma = 0.0249f;
  return s;
}

// Three basis events of two rows over the four columns, values that index the dictionaries.
inline CompiledEventList realisticBasis() {
  CompiledEventList basis;
  for (int i = 0; i < 3; ++i) {
    CompiledEvent& e = basis.addEvent(4, 0);
    e.resize(2);
    for (int r = 0; r < 2; ++r) {
      const float values[4] = {static_cast<float>((i + r) % 4), static_cast<float>(i % 3), static_cast<float>(r * 3),
                               500.25f + static_cast<float>(i) / 3.0f};
      for (int c = 0; c < 4; ++c) {
        e.values(r)[c] = values[c];
        e.compiledValues(r)[c] = values[c] * 0.1f + 1e-7f;
      }
    }
  }
  return basis;
}

inline LearningResults realisticResults() {
  LearningResults r({0, 1, 2}, {0.5f, 0.25f, 1.0f / 3.0f}, 0.0123456789f, 1.5e-3f, 1);
  r.memberships = {0.9f, 0.8f, 0.7f};
  r.xweights = {1.0f, -2.0f, 3.0f};
  r.yweights = {0.1f, 0.2f, 0.3f};
  r.zweights = {-1e-20f, 1e20f, 0.0f};
  r.xcenter = 0.5f;
  r.ycenter = -0.5f;
  r.zcenter = 1.0f / 7.0f;
  return r;
}

}  // namespace orvane::store_testing
