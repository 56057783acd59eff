// What explains a classified event of a report cluster: the cluster's settings, its trained
// model (with the chart weights, whichever operation asks first), its rules, a preprocessor over
// the precedents and rules, and the classifier that scores one event again to find the basis
// event it is nearest to and the cells that set it apart. Smart-string columns compare the
// event's own strings with the basis events' through a matrix made for each explanation.
//
// Borrowed: the serializer is read at construction only; the precedents and the raw column set
// must outlive the object. Thread rule: one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/engine/classification_preprocessor.h"
#include "analysis/filter/event_rule.h"
#include "analysis/runs/cluster_classifier.h"
#include "analysis/runs/cluster_training.h"

namespace orvane {

class ClassifiedEventCollection;

class ClusterExplanation {
 public:
  // topmost: how the shares of an explanation are measured (its other fields are those of an
  // explanation: reasons from 0.5, candidates from 0.99 of it).
  ClusterExplanation(Serializer& serializer, const PrecedentSet& precedents, const RawColumnSet& rawColumns,
                     bool substituteIntoBasis);

  bool trained() const noexcept { return trained_.has_value(); }
  // The trained model; only when trained().
  const TrainedCluster& trainedCluster() const { return *trained_; }
  const ClusterSettings& settings() const noexcept { return settings_; }

  // Classifies the event (values as stored, columnValues its literal model values row after
  // row) into collection, with its own strings comparable with the basis events'. The untrained
  // model classifies nothing.
  void classify(const CompiledEvent& event, const std::vector<Variant>& columnValues,
                ClassifiedEventCollection& collection);
  // Classifies the basis events into collection; the untrained model classifies nothing.
  void classifyBasisEvents(ClassifiedEventCollection& collection);

 private:
  using StringIndex = std::map<std::size_t, std::map<std::int32_t, std::wstring>>;
  const StringIndex& stringIndex();

  ClusterSettings settings_;
  std::optional<TrainedCluster> trained_;
  EventRuleList rules_;
  const RawColumnSet& rawColumns_;
  RPBasedPreprocessor preprocessor_;
  std::unique_ptr<ClusterClassifier> classifier_;
  std::optional<StringIndex> stringIndex_;
};

}  // namespace orvane
