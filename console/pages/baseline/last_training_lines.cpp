/*
 * Builds the lines about how each cluster's last training ended from per-cluster outcomes read off
 * disk. lastTrainingOf reads one model's training stamp and outcome record. It keeps the record
 * only when it speaks beside the stamp's run, otherwise marks the stamp as not recorded, and turns
 * a read error into text. The vector overload drops clusters with nothing to tell, then picks the
 * single-cluster, one-run or per-cluster layout. The family overload gathers outcomes in the
 * family's model order and hands them to it.
 */
#include "console/pages/baseline/last_training_lines.h"

#include <algorithm>
#include <exception>

#include "analysis/store/model_tree.h"
#include "console/pages/baseline/training_strings.h"
#include "console/runs/run_outcomes.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/string_resources.h"

namespace orvane {

namespace {

namespace text = training_text;

std::wstring notRecordedText(const TrainingStamp& baseline) {
  // A stamp time of zero or below falls back to the undated wording.
  return baseline.at > 0 ? formatMessage(text::kTrainingNotRecorded, {runTimeText(baseline.at)})
                         : std::wstring(text::kTrainingNotRecordedUndated);
}

std::wstring outcomeOf(const ClusterTrainingOutcome& cluster) {
  if (cluster.record) return outcomeText(*cluster.record);
  // A record comes first, then a not-recorded stamp, then the read error's text.
  return cluster.notRecorded ? notRecordedText(*cluster.notRecorded) : cluster.unreadable;
}

}  // namespace

std::vector<std::wstring> lastTrainingLines(const std::vector<ClusterTrainingOutcome>& clusters) {
  std::vector<const ClusterTrainingOutcome*> told;
  for (const ClusterTrainingOutcome& cluster : clusters)
    if (cluster.record || cluster.notRecorded || !cluster.unreadable.empty()) told.push_back(&cluster);
  std::vector<std::wstring> lines;
  if (told.empty()) return lines;
  const ClusterTrainingOutcome& first = *told.front();
  // This tests the full count, not the told count. A family of two clusters with only one told
  // still gets the several-cluster layout.
  if (clusters.size() == 1) {
    lines.push_back(first.record        ? formatMessage(text::kLastTrainingTitle,
                                                        {runWhenAndSource(first.record->at, first.record->source),
                                                         outcomeText(*first.record)})
                    : first.notRecorded ? formatMessage(text::kLastTrainingNotRecordedTitle, {outcomeOf(first)})
                                        : formatMessage(text::kClusterOutcomeLine, {first.cluster, first.unreadable}));
    return lines;
  }
  const bool oneRun = std::all_of(told.begin(), told.end(), [&first](const ClusterTrainingOutcome* cluster) {
    // A single not-recorded or unreadable cluster makes oneRun false, so every recorded cluster
    // then names its own run and time.
    return first.record && cluster->record && cluster->record->run == first.record->run;
  });
  if (oneRun)
    lines.push_back(formatMessage(text::kLastTrainingOfClustersTitle,
                                  {runWhenAndSource(first.record->at, first.record->source)}));
  // Example: 11 told clusters give 8 cluster lines and a last line counting 3 more.
  const std::size_t shown = std::min(told.size(), kShownClusterOutcomes);
  for (std::size_t i = 0; i < shown; ++i) {
    const ClusterTrainingOutcome& cluster = *told[i];
    if (cluster.notRecorded)
      lines.push_back(formatMessage(text::kLastTrainingOfClusterNotRecorded, {cluster.cluster, outcomeOf(cluster)}));
    else if (oneRun || !cluster.record)
      lines.push_back(formatMessage(text::kClusterOutcomeLine, {cluster.cluster, outcomeOf(cluster)}));
    else
      lines.push_back(formatMessage(text::kLastTrainingOfClusterTitle,
                                    {cluster.cluster, runWhenAndSource(cluster.record->at, cluster.record->source),
                                     outcomeText(*cluster.record)}));
  }
  if (told.size() > shown)
    lines.push_back(formatMessage(text::kMoreClusterOutcomes, {std::to_wstring(told.size() - shown)}));
  return lines;
}

ClusterTrainingOutcome lastTrainingOf(const ConcreteModel& model) {
  ClusterTrainingOutcome cluster{shownClusterName(model), std::nullopt, {}, std::nullopt};
  try {
    // The baseline before the record: a training publishing meanwhile then shows as the record
    // of the run before it, which names another baseline and is not shown.
    const TrainingStamp baseline = model.serializer().loadTrainingStamp();
    cluster.record = loadTrainingOutcome(model);
    if (cluster.record && !speaksBeside(*cluster.record, baseline.run)) cluster.record.reset();
    // A stamp with an empty run names no baseline, so the cluster stays silent.
    if (!cluster.record && !baseline.run.empty()) cluster.notRecorded = baseline;
  } catch (const std::exception& error) {
    // The error text alone makes the cluster told, even without a record or stamp.
    cluster.unreadable = fromUtf8(error.what());
  }
  return cluster;
}

std::vector<std::wstring> lastTrainingLines(const ModelFamily& family) {
  std::vector<ClusterTrainingOutcome> clusters;
  for (auto it = family.modelsBegin(); it != family.modelsEnd(); ++it) clusters.push_back(lastTrainingOf(**it));
  return lastTrainingLines(clusters);
}

}  // namespace orvane
