// The report's Export behind the progress window: however many events a cluster lists (a
// report set to "every event" lists millions), the console waits in the window's event loop,
// not on the GUI thread, sees each file start and how far a large one is written, and Stop ends
// the Export within a second. Each file is written beside its name and takes it only once it is
// whole (cluster_results_export.h), so a stopped Export leaves nothing under a name that was not
// there before, and the window, which then waits for OK, says which files were not written. An
// Export that ends closes the window by itself: its closing box (report_export.h) names each
// file's run and what the row limits cut.
//
// What the export throws outside a cluster's file (other than the interruption of a Stop) is
// thrown once the window has closed. GUI thread only.
#pragma once

#include <string>

#include "console/runs/cluster_results_export.h"
#include "console/runs/progress_dialog.h"
#include "console/runs/report_export.h"

class QWidget;

namespace orvane {

class Classification;
class ConcreteModel;
class ModelFamily;

// A custom family's Export: every cluster into folder (exportReportClusters).
ReportExportOutcome exportReportWithProgress(QWidget* parent, ModelFamily& family, const Classification& report,
                                             const std::wstring& folder, SteadyClock clock = {});

// How the Export of one cluster into one file ended.
struct ClusterExportEnd {
  using Kind = ClusterExportKind;
  Kind kind = Kind::NotWritten;
  ExportedRows rows;  // Written: what the file holds
};

// A built-in analysis's Export: its cluster into file, the rows its results list shows
// (exportReportedEvents). Not written (no results, or a file that cannot be made) is said in
// the window, which then waits for OK.
ClusterExportEnd exportClusterWithProgress(QWidget* parent, const Classification& report, const ConcreteModel& model,
                                           const std::wstring& file, SteadyClock clock = {});

}  // namespace orvane
