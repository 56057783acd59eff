// A report's "Export": every cluster's results to a CSV file of its own in one folder, named
// after the cluster, each holding the rows the report's results list shows of it
// (exportReportedEvents); and the one sentence that tells the user what that limit left out,
// for every type of family. One thread at a time (it reads the results the pages read; the
// console runs it behind the progress window, report_export_with_progress.h).
#pragma once

#include <string>
#include <vector>

#include "console/runs/cluster_results_export.h"

namespace orvane {

class Classification;
class ConcreteModel;
class ModelFamily;
class RunNotificator;

// What the user is told of each file an Export wrote, which holds the table alone: the file (as
// the user knows it: path), how many rows it holds, of which cluster, and the Analyze its results
// are of (run_naming.h), so that files of several days tell apart which run each is of.
std::wstring exportedFileText(const std::wstring& cluster, const std::wstring& path, const ExportedRows& exported);

// What the user is told of a cluster's export the report's row limit cut (written fewer rows
// than the results hold): how much it holds, which limit cut it and where that is set. Empty
// when nothing was cut.
std::wstring exportCutText(const std::wstring& cluster, const ExportedRows& exported);
// What the user is told of a cluster's export whose results are of an earlier Analyze than its
// last one or than another cluster's of the same export (ofEarlierAnalyze): which run they are
// of. Empty otherwise.
std::wstring exportOfEarlierAnalyzeText(const std::wstring& cluster, const ExportedRows& exported);

// The file name of a cluster's export: its display name with each of \ / : * ? " < > | and
// every control character replaced by '_', then ".csv". A name that is empty or only dots
// becomes "_" first, so that the file never names the folder or its parent.
std::wstring clusterExportFileName(const std::wstring& displayName);

// How the export of one cluster into one file ended.
enum class ClusterExportKind { Written, NotWritten, Stopped };

// Writes into path the rows the report lists of model (exportReportedEvents), what the file
// holds in *rows when Written (with whether its results are of an earlier Analyze than the
// cluster's last); NotWritten: no results, or a file that cannot be made. With a
// notificator, the file is listed as it starts (as shownName), with a line at each tenth of a
// large one's rows, and its Stop ends the writing within a second: Stopped. Anything else the
// writing throws is thrown.
ClusterExportKind exportCluster(const Classification& report, const ConcreteModel& model, const std::wstring& shownName,
                                const std::wstring& path, ExportedRows* rows, RunNotificator* notificator);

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

// The Export's closing box of a folder's files (or of one file, path given): for each cluster
// written, exportedFileText followed by what exportOfEarlierAnalyzeText and exportCutText say of
// it, a paragraph each.
std::wstring exportedClustersText(const std::wstring& folder, const std::vector<ExportedCluster>& exported);

struct ReportExportOutcome {
  std::vector<ExportedCluster> exported;
  std::vector<ClusterExportFailure> failures;
  // The clusters a Stop left without their file: the one whose writing it cut, then each after
  // it. Nothing of theirs is under their file's name that was not there before.
  std::vector<ClusterExportFailure> notExported;
};

// Writes one file per cluster model of family, in the models order, into folder (created with
// its parents), each with the rows the report lists of the cluster. A name that an earlier
// cluster of the same export took (ignoring case) gets " (2)", " (3)", ... before ".csv". A
// cluster that cannot be exported is listed with its reason and the next one follows. Results
// older than those of another cluster of the export, of another run, are marked
// ofEarlierAnalyze, as are those older than their cluster's last Analyze. A folder
// that cannot be created throws std::runtime_error.
// With a notificator, each cluster's file is listed as it starts, with a line at each tenth of
// a large one's rows, and its Stop ends the export within a second (in the file being written
// too): the files written before stay, and the rest are notExported.
ReportExportOutcome exportReportClusters(ModelFamily& family, const Classification& report, const std::wstring& folder,
                                         RunNotificator* notificator = nullptr);

}  // namespace orvane
