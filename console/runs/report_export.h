// A report's "Export": every cluster's results to a CSV file of its own in one folder, named
// after the cluster. GUI thread only (it reads the results the pages read).
#pragma once

#include <string>
#include <vector>

namespace orvane {

class Classification;
class ModelFamily;

// The file name of a cluster's export: its display name with each of \ / : * ? " < > | and
// every control character replaced by '_', then ".csv". A name that is empty or only dots
// becomes "_" first, so that the file never names the folder or its parent.
std::wstring clusterExportFileName(const std::wstring& displayName);

struct ClusterExportFailure {
  std::wstring cluster;
  std::wstring fileName;  // the name its file would have had
  std::wstring reason;
};

// Writes one file per cluster model of family, in the models order, into folder (created with
// its parents), every row of each. A name that an earlier cluster of the same export took
// (ignoring case) gets " (2)", " (3)", ... before ".csv". A cluster that cannot be exported
// is listed with its reason and the next one follows. A folder that cannot be created throws
// std::runtime_error.
std::vector<ClusterExportFailure> exportReportClusters(ModelFamily& family, const Classification& report,
                                                      const std::wstring& folder);

}  // namespace orvane
