// The classified events of one cluster in one report: where they live (the cluster's results
// database in the report's folder, named by the cluster's GUID, with the main table "M_" +
// the cluster name and its "_Seq" and "_Aspects" tables), the store a classification run
// writes them through, and the rows a results list shows. Constructing it opens nothing; the
// results object (cluster_results_object.h) is opened on first use of a row operation.
//
// The object keeps its own copy of the model columns; the report and the model must outlive
// it. Thread rule: one thread at a time (the GUI thread once a list shows the rows).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/base/model_columns.h"
#include "analysis/store/results_run_notes.h"
#include "platform/oleaut/variant.h"

namespace orvane {

class Classification;
class ConcreteModel;
class FieldDescriptors;
class RawColumnSet;
struct ClassifiedEventsInJetDB;

class ClusterClassificationResults {
 public:
  class impl;

  // singleEvent: the model compiles single events, not sequences. Names a store would refuse
  // (a GUID that is no file name, a cluster name that is no table name) throw
  // std::runtime_error here, before any file is touched.
  ClusterClassificationResults(const Classification& report, const ConcreteModel& model, const ModelColumns& columns,
                               bool singleEvent);
  ~ClusterClassificationResults();
  ClusterClassificationResults(const ClusterClassificationResults&) = delete;
  ClusterClassificationResults& operator=(const ClusterClassificationResults&) = delete;

  const std::wstring& databasePath() const noexcept { return databasePath_; }
  // The main table: the rule's name (clusterMainTableName) for a new store; once the results
  // are opened, the table they were stored under (storedMainTable), which may bear an earlier
  // name of the cluster.
  const std::wstring& mainTable() const noexcept { return mainTable_; }
  const ModelColumns& columns() const noexcept { return columns_; }
  bool singleEvent() const noexcept { return singleEvent_; }
  const ConcreteModel& model() const noexcept { return model_; }
  const Classification& report() const noexcept { return report_; }
  bool showVerdict() const noexcept { return showVerdict_; }
  const std::array<float, 3>& thresholds() const noexcept { return thresholds_; }
  // True when the results database exists.
  bool hasResults() const;

  // A store on the results database with the verdict texts of classification; without
  // keepExisting an existing database is replaced. The results object is released first, so
  // no reader holds the file the store replaces. What the store raises propagates.
  std::unique_ptr<ClassifiedEventsInJetDB> createEventStore(const RawColumnSet* rawColumns,
                                                            const FieldDescriptors& sourceFields, bool keepExisting);
  // The same store on a new database at path instead: where a run builds the results it puts
  // over the database at its end (analysis/store/unfinished_results.h), so its commits are
  // not synced one by one (ClassifiedEventsInJetDB::Options::unfinished).
  std::unique_ptr<ClassifiedEventsInJetDB> createEventStoreAt(const std::wstring& path,
                                                              const RawColumnSet* rawColumns,
                                                              const FieldDescriptors& sourceFields);

  // The list's data columns after the membership (and the verdict, when shown).
  void setColumns(std::vector<std::wstring> names, bool showVerdict);
  // Ascending severity thresholds: below the first a membership is "Critical", then "High",
  // "Medium", and "Low" from the third on.
  void setThresholds(const std::array<float, 3>& thresholds);
  // At most this many rows are offered when positive; 0 or less: every row.
  void setMaxRows(std::int32_t maxRows) noexcept { maxRows_ = maxRows; }
  std::int32_t maxRows() const noexcept { return maxRows_; }
  // Closes the results database; the next row operation opens it again (and sees a new run's
  // results).
  void releaseResults() noexcept;
  // The results object, opened on first use, and opened again once a run has replaced the
  // database (or it was removed). Opening a missing or unreadable database throws ComError;
  // the object then stays unopened.
  impl& openResults();
  bool resultsOpen() const noexcept { return results_ != nullptr; }
  // True once the results opened are of another run than those this object first opened, or
  // the file it had open was replaced (another console's or process's run): what shows them
  // must read its title, rows and settings again before it acts on a row (a mark on a row of
  // the new run would land under the old run's title). The listener is told each time it is
  // noticed (inside a row operation: it must not end this object there and then).
  bool changedUnderView() const noexcept { return changedUnderView_; }
  void setChangedListener(std::function<void()> listener) { changedListener_ = std::move(listener); }
  // Tells the listener again (a row operation refused for the change).
  void tellChanged() const {
    if (changedListener_) changedListener_();
  }

  // The row operations of the results list. Each opens the results object when needed, and
  // each that reads the database holds the report folder's lock meanwhile
  // (results_database_lock.h): a run's publish comes before or after it, never between its look
  // at the rows and its reading of them (imageIndex reads only the row in memory).
  // The number of rows offered: the event count, cut to the row limit; 0 (the results object
  // released) when the database is gone.
  std::int32_t rowCount();
  // VT_NULL for a row not offered; otherwise an array of the cells: the membership ("%9.7f", "n/a"
  // for a negative one, empty for NULL), the verdict when shown, then each shown column's value
  // ("n/a" for a column the table lacks; a model column's number as shownModelNumber gives it),
  // then the analyst's mark (markText, analyst_marks.h: "" for an event not marked).
  Variant fetchRow(std::int32_t row);
  // The severity level (0 Critical .. 3 Low) of the row last fetched; -1 for any other row and
  // for a NULL membership.
  std::int32_t imageIndex(std::int32_t row);
  // Sorts by a list column: a second click on the same column reverses the order. Answers the
  // header image (0 ascending, 1 descending) or -1 when the column does not sort (the verdict
  // column, a column out of range or missing from the table): the rows then keep their order.
  std::int32_t sortByColumn(std::int32_t column);
  // Title and text of the tooltip of a row; false (both left as they are) for a row out of range.
  bool tipStrings(std::int32_t row, std::wstring& title, std::wstring& text);

  // What the analyses (classification schemas) found among the events whose verdict neither the
  // analyst nor a rule decided, and how much of the list the row limit leaves out, for every
  // type of family. A finding is one analysis's summary (its agent and text, as the analyses
  // rank them), whatever number of events it flags; a finding lies beyond the rows offered
  // when none of its events is among them (none does without a row limit).
  // The analyst's mark milder than Bad (Good, or a milder severity) on a flagged event in these
  // results moves it in the list's order to the mark's membership, while the analyses' findings
  // of this run still flag it: so an event, or a finding, may lie beyond the rows offered for
  // the mark and not for the row limit, which the counts of "markedMilder" tell apart.
  struct Findings {
    std::int64_t findings = 0;
    std::int64_t unlistedFindings = 0;
    std::int64_t unlistedFindingsMarkedMilder = 0;  // of those, each of whose events is marked milder
    std::int64_t events = 0;                        // flagged by any finding, each counted once
    std::int64_t unlistedEvents = 0;                // of those, beyond the rows offered
    std::int64_t unlistedEventsMarkedMilder = 0;    // of those, marked milder
    std::int64_t rows = 0;                          // every row of the list, offered or not
    std::int64_t unlistedRows = 0;                  // of those, beyond the rows offered
  };
  // Opens the results object when needed and holds the report folder's lock as the row
  // operations do; 0 and 0 when the database is gone. Its failures propagate.
  Findings findings();

  // What the run that left the results told of them (results_run_notes.h): a stop that cut it,
  // the lines of its source it left out. Opens and locks as findings() does; none when the
  // database is gone.
  ResultsRunNotes runNotes();

  // What shows the "Event Properties" dialog of a row, for the charts that ask through the
  // results object (the list sets it; empty: nothing is shown).
  void setPropertiesOpener(std::function<void(std::int32_t row)> opener) { propertiesOpener_ = std::move(opener); }
  void openProperties(std::int32_t row) const {
    if (propertiesOpener_) propertiesOpener_(row);
  }

 private:
  std::unique_ptr<ClassifiedEventsInJetDB> makeStore(const std::wstring& path, const RawColumnSet* rawColumns,
                                                     const FieldDescriptors& sourceFields, bool keepExisting,
                                                     bool unfinished);

  const Classification& report_;
  const ConcreteModel& model_;
  std::wstring databasePath_;
  std::wstring mainTable_;
  ModelColumns columns_;
  bool singleEvent_;
  std::vector<std::wstring> shownColumns_;
  std::vector<bool> shownModelNumbers_;  // by shown column: whether it holds the model's numbers
  bool showVerdict_ = false;
  std::array<float, 3> thresholds_{0.1f, 0.3f, 0.5f};
  std::int32_t maxRows_ = -1;
  std::int32_t sortColumn_ = -1;
  bool ascending_ = true;
  // Notes the run of the results just opened against the first ones'.
  void noteRunOpened();

  std::unique_ptr<impl> results_;
  std::function<void(std::int32_t)> propertiesOpener_;
  std::optional<std::wstring> firstRun_;  // the run of the results first opened ("" none told)
  bool changedUnderView_ = false;
  std::function<void()> changedListener_;
};

}  // namespace orvane
