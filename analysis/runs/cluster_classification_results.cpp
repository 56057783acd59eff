#include "analysis/runs/cluster_classification_results.h"

#include <unistd.h>

#include "analysis/runs/cluster_classification.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/concrete_model.h"
#include "platform/oleaut/utf8.h"

namespace orvane {

ClusterClassificationResults::ClusterClassificationResults(const Classification& report, const ConcreteModel& model,
                                                           const ModelColumns& columns, bool singleEvent)
    : databasePath_(clusterDatabasePath(report.folderPath(), model)),
      mainTable_(clusterMainTableName(model)),
      columns_(columns),
      singleEvent_(singleEvent) {}

bool ClusterClassificationResults::hasResults() const {
  return ::access(toUtf8(databasePath_).c_str(), F_OK) == 0;
}

std::unique_ptr<ClassifiedEventsInJetDB> ClusterClassificationResults::createEventStore(
    const RawColumnSet* rawColumns, const FieldDescriptors& sourceFields, bool keepExisting) const {
  return std::make_unique<ClassifiedEventsInJetDB>(ClassifiedEventsInJetDB::Options{
      .databasePath = databasePath_,
      .mainTable = mainTable_,
      .columns = columns_,
      .omitRows = singleEvent_,
      .rawColumns = rawColumns,
      .sourceFields = sourceFields,
      .keepExisting = keepExisting,
      .names = classificationVerdictNames()});
}

}  // namespace orvane
