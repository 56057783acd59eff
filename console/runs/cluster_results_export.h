// A cluster's classified events of a report as a CSV file (Export2Csv), the table alone: the
// columns' names on its first line (what every reader of a table by its columns' names takes for
// them), the membership, the verdict when the report includes principal variables, then the
// report's source columns (with
// exhaustive search only those the model has; a model column's numbers as the results list
// shows them, shownModelNumber), then the analyst's mark of the event ("Mark", markText of
// analyst_marks.h, empty for an event not marked), the least typical event first. The file
// serves the report's export and the mail attachment.
//
// The rows are written to a temporary file beside the file named, which takes the name only
// once it is whole (atomic_save.h): a Stop or a failure leaves what stood under the name as it
// was. The writing hears the Stop of its thread's StopRequestScope (notificator.h) in its
// statement and every few hundred rows, and then ends with ComError E_ABORT.
//
// Reads the results database on a connection of its own; one thread at a time per report
// (a path must be given off the GUI thread: an empty one asks the user, before the results are
// read, so that no run waits on the user's choice).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/store/results_run_notes.h"
#include "platform/oleaut/variant.h"

namespace orvane {

class Classification;
class ConcreteModel;

// The cell texts of a results row: a membership as "%9.7f" (without the user's locale), "n/a"
// when negative, "-" when missing; a value as its text, "-" when empty, null or not a number.
std::wstring exportedMembership(const Variant& membership);
std::wstring exportedValue(const Variant& value);
// The verdict of a row: the stored verdict without a trailing part in braces, else the
// stored summary, else "n/a".
std::wstring exportedVerdict(const Variant& variety, const Variant& summary);

// What an export wrote of the results: the rows of the file, the events the results hold and
// the row limit it applied (below 1: none). Fewer rows than events: the limit cut the rest.
struct ExportedRows {
  std::int64_t written = 0;
  std::int64_t events = 0;
  std::int32_t limit = 0;
  // The run the results are of, as their notes tell it (none for results without notes), which
  // the file does not hold: what tells of the file names it (the Export's box, the mail's body).
  // And whether they are of an earlier Analyze than the cluster's last (report_export.h sets it).
  std::optional<ResultsMadeBy> madeBy = {};
  bool ofEarlierAnalyze = false;
};

// Told now and then while an export writes: the rows written so far and the rows it will write.
using ExportProgress = std::function<void(std::int64_t written, std::int64_t rows)>;

// Writes the file at path (maxRows below 1: every row); counted, when given, gets what was
// written. False when the cluster has no results database, the report has no classification
// source, or the file cannot be created or written; database errors propagate (ComError).
bool exportClusterResults(const Classification& report, const ConcreteModel& model, const std::wstring& path,
                          std::int32_t maxRows, ExportedRows* counted = nullptr, const ExportProgress& progress = {});

// A report's "Export" of a cluster, for every type of family: exportClusterResults limited to
// the report's "Maximum number of reported events" for the cluster, the rows its results list
// shows.
bool exportReportedEvents(const Classification& report, const ConcreteModel& model, const std::wstring& path,
                          ExportedRows* counted = nullptr, const ExportProgress& progress = {});

}  // namespace orvane
