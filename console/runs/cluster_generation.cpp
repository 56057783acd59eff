/*
 * Gives a family its clusters before training. With no clusterization columns it makes one cluster
 * with an empty definition. Otherwise it takes the configured definitions or, when
 * clustersFromData holds, one definition per distinct combination of the columns read from the
 * training source within the time filter. generateFromData counts those rows, asks past
 * kClustersPageRows, reopens them and builds a definition per row. createUnlessPresent skips any
 * definition the family already has. Each path returns false on the notificator's stop.
 */
#include "console/runs/cluster_generation.h"

#include <QString>
#include <stdexcept>

#include "analysis/datasource/data_source.h"
#include "analysis/datasource/source_factory.h"
#include "analysis/store/model_tree.h"
#include "console/runs/run_strings.h"
#include "platform/ui/qt_text.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {

namespace {

// A definition the family already holds is skipped, so generating again over the same data adds
// only new combinations.
void createUnlessPresent(const ClusterGeneration& run, const SingleClusterPtr& definition) {
  if (!run.family.hasClusterWithDefinition(*definition)) run.createCluster(definition, L"");
}

// Counts the rows of a source, asking for the stop request on every row; -1 when stopped.
std::int64_t countRows(DataSource& rows, const INotificator& stop) {
  std::int64_t count = 0;
  for (; !rows.atEof(); rows.moveNext(false), ++count)
    if (stop.isAborted()) return -1;
  return count;
}

// True only for Yes: the modal call yields 1 for Yes and 0 for any other answer.
bool userWantsClusters(RunNotificator& notificator, std::int64_t combinations) {
  const QString text = toQString(run_text::kManyClustersQuestion).arg(combinations).arg(kClustersPageRows);
  const int answer = notificator.runModal([&text](QWidget* parent) {
    return userDialogs().ask(parent, MessageIcon::Question, run_text::kManyClustersCaption, fromQString(text),
                             QuestionButtons::YesNo) == Answer::Yes
               ? 1
               : 0;
  });
  return answer == 1;
}

bool generateFromData(const ClusterGeneration& run, const Clusterization& clusterization,
                      const EventFilterClausePtr& timeFilter) {
  DataSourceDescription description;
  if (!run.family.configuration().loadDataSource(description, true, false)) {
    run.notificator.showMessage(run_text::kNoTrainingSource, run_text::kNoTrainingSourceCaption);
    return false;
  }
  const auto open = [&] {
    return openDistinctRows(description, clusterization.columnNames, nullptr, timeFilter, nullptr, &run.notificator);
  };
  std::shared_ptr<DataSource> rows = open();
  if (!rows) return false;
  const std::int64_t combinations = countRows(*rows, run.notificator);
  if (combinations < 0) return false;
  // For example, 1500 combinations exceed 1000 and the user is asked, while exactly 1000 go on
  // without a question.
  if (combinations > kClustersPageRows && !userWantsClusters(run.notificator, combinations)) return false;

  // Counting left the source at its end, so the rows are opened again to read them from the start.
  rows = open();
  if (!rows) return false;
  FieldDescriptors fields;
  rows->fieldDescriptors(fields);
  std::vector<std::int32_t> positions;
  // Positions are resolved once, and a clusterization column the source lacks ends the run with an
  // error.
  for (const std::wstring& name : clusterization.columnNames) {
    positions.push_back(fields.indexOf(name));
    if (positions.back() < 0) throw std::runtime_error("Column '" + toUtf8(name) + "' is unknown");
  }
  for (; !rows->atEof(); rows->moveNext(false)) {
    auto definition = std::make_shared<SingleCluster>();
    for (std::size_t c = 0; c < positions.size(); ++c) {
      // A stop here keeps the clusters already created for earlier rows.
      if (run.notificator.isAborted()) return false;
      definition->values[clusterization.columnNames[c]] = rows->getValueAt(positions[c]);
    }
    createUnlessPresent(run, definition);
  }
  return true;
}

}  // namespace

bool clustersFromData(const Clusterization& clusterization) {
  return !clusterization.columnNames.empty() && !clusterization.noMissedClusters && !clusterization.createMiscCluster;
}

bool generateClusters(const ClusterGeneration& run, const Clusterization& clusterization,
                      const EventFilterClausePtr& timeFilter) {
  // Without columns the family needs just one cluster, made only while it has none.
  if (clusterization.columnNames.empty()) {
    if (run.family.isEmpty()) run.createCluster(std::make_shared<SingleCluster>(), L"");
    return true;
  }
  run.notificator.notify(run_text::kGenerateClusters, LineKind::Progress);
  if (clustersFromData(clusterization)) {
    if (!generateFromData(run, clusterization, timeFilter)) return false;
  } else {
    // Null entries in the configured list are skipped.
    for (const SingleClusterPtr& definition : clusterization.clusters) {
      if (run.notificator.isAborted()) return false;
      if (definition) createUnlessPresent(run, definition);
    }
  }
  // The miscellaneous cluster is added once, only when missed events are allowed and set to go to
  // it.
  if (!clusterization.noMissedClusters && clusterization.createMiscCluster && !run.family.hasMiscCluster())
    run.createCluster(nullptr, clusterization.miscClusterName);
  return true;
}

}  // namespace orvane
