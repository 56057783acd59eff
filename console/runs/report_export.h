// A report's "Export": every cluster's results to a CSV file of its own in one folder, named
// after the cluster, each holding the rows the report's results list shows of it
// (exportReportedEvents); and the one sentence that tells the user what that limit left out,
// for every type of family. GUI thread only (it reads the results the pages read).
#pragma once

#include <string>
#include <vector>

#include "console/runs/cluster_results_export.h"

namespace orvane {

class Classification;
class ModelFamily;

// What the user is told of a cluster's export the report's row limit cut (written fewer rows
// than the results hold): how much it holds, which limit cut it and where that is set. Empty
// when nothing was cut.
std::wstring exportCutText(const std::wstring& cluster, const ExportedRows& exported);

// The file name of a cluster's export: its display name with each of \ / : * ? " < > | and
// every control character replaced by '_', then ".csv". A name that is empty or only dots
// becomes "_" first, so that the file never names the folder or its parent.
std::wstring clusterExportFileName(const std::wstring& displayName);

struct ClusterExportFailure {
  std::wstring cluster;
  std::wstring fileName;  // the name its file would have had
  std::wstring reason;
};

struct ExportedCluster {
  std::wstring cluster;
  std::wstring fileName;
  ExportedRows rows;
};

struct ReportExportOutcome {
  std::vector<ExportedCluster> exported;
  std::vector<ClusterExportFailure> failures;
};

// Writes one file per cluster model of family, in the models order, into folder (created with
// its parents), each with the rows the report lists of the cluster. A name that an earlier
// cluster of the same export took (ignoring case) gets " (2)", " (3)", ... before ".csv". A
// cluster that cannot be exported is listed with its reason and the next one follows. A folder
// that cannot be created throws std::runtime_error.
ReportExportOutcome exportReportClusters(ModelFamily& family, const Classification& report, const std::wstring& folder);

}  // namespace orvane
