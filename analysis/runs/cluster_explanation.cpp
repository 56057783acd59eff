/*
 * Scores one event, or the trained basis events, again with the cluster's own classifier, so an
 * event can be explained against the basis. The constructor loads the settings, the trained model
 * when there is one, and the rules. It wires a preprocessor over the borrowed precedents and the
 * member rules and raw columns, and builds the classifier on it. classify copies the trained
 * statistics and gives each string column a matrix over the basis strings plus the event's own.
 * The basis strings come from a lazily built index.
 */
#include "analysis/runs/cluster_explanation.h"

#include "analysis/engine/event_accessor.h"
#include "analysis/engine/string_matrix.h"
#include "analysis/engine/string_similarity.h"
#include "analysis/runs/cluster_classification.h"
#include "platform/oleaut/conversion.h"

namespace orvane {

namespace {

std::wstring textOf(const Variant& value) { return value.isEmptyOrNull() ? std::wstring() : toText(value); }

// Only substituteIntoBasis is set here; every other field keeps what the one-argument constructor
// gives.
TopmostSettings explanationSettings(bool substituteIntoBasis) {
  TopmostSettings settings(1);
  settings.substituteIntoBasis = substituteIntoBasis;
  return settings;
}

}  // namespace

ClusterExplanation::ClusterExplanation(Serializer& serializer, const PrecedentSet& precedents,
                                       const RawColumnSet& rawColumns, bool substituteIntoBasis)
    : settings_(loadClusterSettings(serializer)), rawColumns_(rawColumns) {
  // Without learning results trained_ stays empty, and the classifier below is built by the
  // untrained constructor.
  if (serializer.hasLearningResults()) trained_ = loadTrainedCluster(serializer, settings_);
  serializer.loadTrainingRules(rules_, settings_.columns, &rawColumns_);
  preprocessor_ = RPBasedPreprocessor(&precedents, &rules_, &rawColumns_);
  const TopmostSettings topmost = explanationSettings(substituteIntoBasis);
  classifier_ = trained_ ? std::make_unique<ClusterClassifier>(settings_, *trained_, topmost, &preprocessor_, nullptr)
                         : std::make_unique<ClusterClassifier>(settings_, &preprocessor_, nullptr);
}

// Maps each string column to every basis event's compiled value and its decoded text. It is built
// on first use and cached; classify calls it only after its trained check.
const ClusterExplanation::StringIndex& ClusterExplanation::stringIndex() {
  if (stringIndex_) return *stringIndex_;
  StringIndex index;
  for (const CompiledEvent& basis : trained_->basis) {
    const EventAccessor decoded(basis, trained_->statistics, nullptr);
    for (std::size_t c = 0; c < settings_.columns.size(); ++c) {
      if (!settings_.columns[c].isStringColumn()) continue;
      for (std::int32_t r = 0; r < basis.rowCount(); ++r)
        index[c][static_cast<std::int32_t>(basis.compiledValues(r)[c])] =
            textOf(decoded.value(r, static_cast<std::int32_t>(c)));
    }
  }
  stringIndex_ = std::move(index);
  return *stringIndex_;
}

// The event is copied into a one-event list, because classifyEvents takes a list.
void ClusterExplanation::classify(const CompiledEvent& event, const std::vector<Variant>& columnValues,
                                  ClassifiedEventCollection& collection) {
  if (!trained_) return;
  CompiledEventList events;
  CompiledEvent& copy = events.addEvent(event.width(), event.rawWidth());
  copy = event;
  // A copy, so the matrices set below never change the trained model's statistics.
  ModelStatistics statistics = trained_->statistics;
  const std::size_t width = settings_.columns.size();
  for (std::size_t c = 0; c < width; ++c) {
    const ColumnDefinition& column = settings_.columns[c];
    if (!column.isStringColumn()) continue;
    std::map<std::int32_t, std::wstring> strings;
    // The basis strings come first; the event's own values are then added or overwrite them at the
    // same compiled value.
    if (const auto known = stringIndex().find(c); known != stringIndex().end()) strings = known->second;
    for (std::int32_t r = 0; r < event.rowCount(); ++r) {
      // columnValues is row after row, so with three columns row 1, column 2 is at 5. A short
      // vector gives empty strings.
      const std::size_t at = static_cast<std::size_t>(r) * width + c;
      strings[static_cast<std::int32_t>(event.compiledValues(r)[c])] =
          at < columnValues.size() ? textOf(columnValues[at]) : std::wstring();
    }
    statistics[c].stringStatistics.setMatrix(std::make_unique<StringMatrix>(
        strings, column.stringDelimiters, column.sortedParts, column.maxLength, column.caseSensitive,
        StringComparer(column)));
  }
  classifier_->classificator().classifyEvents(events, statistics, rawColumns_, collection, nullptr);
}

// Works on a copy of the statistics, like classify, so the trained model stays unchanged.
void ClusterExplanation::classifyBasisEvents(ClassifiedEventCollection& collection) {
  if (!trained_) return;
  const ModelStatistics statistics = trained_->statistics;
  classifier_->classificator().classifyEvents(trained_->basis, statistics, rawColumns_, collection, nullptr);
}

}  // namespace orvane
