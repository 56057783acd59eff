// The results object of a cluster's classified events: the results database open for reading
// and marking, the main table's orvane_EventID values in the list's order (the rows themselves
// are fetched by id, one at a time, so a million events cost one id each), the current row,
// the model's precedents and statistics, and the feeder the "Event Properties" dialog reads.
//
// Marking writes a user's verdict on events into the results rows and into the cluster
// model's precedents (with the statistics grown by values the model never saw), so later
// classifications give those events the chosen membership. Either all of it is saved or,
// when anything fails, none of it: the database rows are rolled back and the precedents kept
// in memory are those of before. The model's file is written before the database commits, so
// a process killed between the two leaves the precedents (what later runs honour) and the
// old rows, never marked rows without their precedents.
//
// The database is used as analysis/store/results_database_lock.h says: opening waits while a
// run publishes results in the report's folder, and every later use of the connection first
// checks that the file is still the results' (ComError when a run replaced it or it was
// removed meanwhile; fileReplaced() tells the owner to open the results again).
//
// Lifetime: made by ClusterClassificationResults::openResults and owned by it; the owner and
// the cluster model outlive it. Thread rule: one thread at a time (the GUI thread).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/engine/classified_event_collection.h"
#include "analysis/engine/model_statistics.h"
#include "analysis/engine/precedent_set.h"
#include "analysis/engine/sequence_settings.h"
#include "analysis/runs/cluster_classification_results.h"
#include "analysis/runs/event_properties_feeder.h"
#include "analysis/store/results_database_lock.h"
#include "platform/ado/connection.h"

namespace orvane {

class ClusterExplanation;
class Serializer;

// 0 "Critical" below the first threshold, 1 "High" below the second, 2 "Medium" below the
// third, else 3 "Low" (also for a membership that does not compare, NaN). A threshold counts as
// the decimal number it was typed as, so a Bad mark's 0.01 is below a threshold of 0.01.
std::int32_t severityLevel(float membership, const std::array<float, 3>& thresholds) noexcept;

// The numbers of a stored number list into out[0..count), whatever the locale; the numbers
// missing from a short or NULL text leave their places as they are.
void parseNumberList(const Variant& text, float* out, std::size_t count);

// A numeric model column's value, as events and precedents hold it, from the number a results
// row keeps in that column (not NULL).
float numericModelValue(const Variant& stored);

// Whether a results column holds a model column's numbers: one of columns that is not discrete.
bool holdsModelNumbers(const ModelColumns& columns, const std::wstring& column);
// Such a column's value as the results list shows it and the Export writes it. Its event held
// the number in single precision, and the results keep that float's exact double, whose digits
// ("1185.94897460938" of a source's 1185.949) no source gave: a double that is exactly a float
// is given as the double nearest the float's shortest text (1185.949), which reads back as the
// same float. Any other value is given as it is.
Variant shownModelNumber(const Variant& stored);

// What a results list shows for a stored verdict: the text without a trailing part in braces
// (the rule name after "Classified by Rule ").
std::wstring shownVerdict(const std::wstring& storedVerdict);

class ClusterClassificationResults::impl final : public CEventPropsDlg_callback, public ClassifiedEventCollection {
 public:
  // Loads the precedents, statistics and sequence settings through the model's serializer and
  // opens the database with the rows ordered by membership. The owner's mainTable() then names
  // the table the results were stored under (storedMainTable). What the serializer and the
  // database raise propagates (ComError for a missing database).
  explicit impl(ClusterClassificationResults& owner);
  ~impl() override;
  impl(const impl&) = delete;
  impl& operator=(const impl&) = delete;

  // What opening repaired in the results, one readable line each: the aspects table's index,
  // when a run was cut before it built it.
  const std::vector<std::wstring>& repairs() const noexcept { return repairs_; }
  // True once the file opened is no longer the results' (replaced by a run, or removed).
  bool fileReplaced() const { return opened_->replaced(); }

  // Events in the main table.
  long eventCount() override { return static_cast<long>(ids_.size()); }
  // Makes row (in the list's order) the current row; false (and the current row the event
  // count) when no event is there.
  bool moveTo(std::int32_t row);
  std::int32_t currentRow() const noexcept { return currentRow_; }
  // A field of the current row; VT_EMPTY when the table has no such field or there is no
  // current row.
  Variant field(const std::wstring& name) const;
  // The membership of the current row; empty for NULL or no current row.
  std::optional<float> membership() const;
  // The membership the analyst marked the current event with (analyst_marks.h); empty for an
  // event not marked, or no current row.
  std::optional<double> markMembership();

  // What the analyses found (aspects rows with an agent's name) among the events whose verdict
  // the analyst or a rule did not decide: one entry per finding (an agent and its summary text,
  // the grouping the analyses rank by) with the ids of the events it flags, ascending.
  std::vector<std::vector<std::int32_t>> analysesFindings();
  // The events the analyst marked milder than Bad (a mark's membership above Bad's, as
  // analyst_marks.h reads it), ids ascending.
  std::vector<std::int32_t> eventsMarkedMilder();
  // What the run that left the results told of them.
  ResultsRunNotes runNotes() { return readResultsRunNotes(*connection_); }
  // The event ids in the list's order.
  const std::vector<std::int32_t>& listedIds() const noexcept { return ids_; }

  // Orders the rows by a column of the main table (matched ignoring case), ties by event id;
  // false when the table has no such column, and the order stays. The current row becomes 0.
  bool sortBy(const std::wstring& column, bool descending);

  // Gives the events of the rows the membership (with the retraining flag) and the verdict
  // "Reclassified Event", and makes them precedents of the model (a precedent of an equal
  // event is updated). With neverLessSevere (a Bad mark), an event the results already rate
  // more severe (a membership from 0 up to below membership, such as an analysis finding's)
  // keeps its own membership in the results, and so its place in the list, the Export and the
  // mailed report; its precedent and the model's own result among its aspects (what "Event
  // Properties" and the list's Mark column show) still take membership. The list keeps showing
  // each marked event where it stood until it reads its rows again, and an Export meanwhile
  // does too (marks_since_listing.h). Rows out of range are skipped. All or nothing (see above);
  // failures propagate after the rollback.
  void markEvents(const std::vector<std::int32_t>& rows, float membership, bool retrain,
                  bool neverLessSevere = false);
  const PrecedentSet& precedents() const noexcept { return precedents_; }
  bool trained() const noexcept { return trained_; }
  const std::array<float, 3>& thresholds() const noexcept { return owner_.thresholds(); }

  // The dialog's steps keep the list in step through this: the row shown and whether it is
  // to be selected (false: made visible and unselected).
  void setListFollower(std::function<void(std::int32_t row, bool select)> follower) { follower_ = std::move(follower); }
  // The list row the "Event Properties" dialog shows.
  void setDialogRow(std::int32_t row) noexcept { dialogRow_ = row; }
  std::int32_t dialogRow() const noexcept { return dialogRow_; }

  // The feeder of the "Event Properties" dialog, on the current row.
  std::pair<float, int> currentResult() override;
  void eventValues(CompiledEvent& event, std::vector<Variant>& columnValues, std::vector<Variant>& rawValues) override;
  std::unique_ptr<EventAccessor> explainEvent(const CompiledEvent& event, const std::vector<Variant>& columnValues,
                                              TopmostResult& result, bool& typical) override;
  std::wstring eventKindText(const TopmostResult& result, int entries) override;
  const ModelStatistics& modelStatistics() override { return statistics_; }
  const SequenceSettings& sequenceSettings() override { return sequence_; }
  const RawColumnSet* rawColumns() override { return rawColumns_.get(); }
  std::pair<bool, bool> moveToEvent(bool forward, bool stay) override;
  void resultEntries(std::vector<ResultEntry>& entries) override;
  void moveToRow(long row) override { moveTo(static_cast<std::int32_t>(row)); }
  void showProperties(long row) override { owner_.openProperties(static_cast<std::int32_t>(row)); }
  void chartPoint(double& x, double& y, double& z, int& level) override;
  void polarPoint(double& x, double& y, double& z, int& level) override;
  void eventImpacts(double& membership, int& level, std::vector<float>& impacts, int count) override;
  void basisEventPoints(std::vector<const CompiledEvent*>& basisEvents, std::vector<BasisEventCoordinates>& coordinates,
                        std::vector<int>& levels) override;
  // All the rows' points in one reading of the table in the list's order (a million rows in
  // seconds, not a statement a row); what the database throws propagates, except the
  // interruption of a Stop, which ends the reading as goOn does. It uses the connection, so
  // nothing else may use this object meanwhile (the list waits for it).
  void listedPoints(long rows, std::vector<ListedEventPoint>& points,
                    const std::function<bool(long read)>& goOn) override;

  // eventValues and explainEvent of the current event; the accessor may refer to event.
  std::unique_ptr<EventAccessor> explainCurrent(CompiledEvent& event, TopmostResult& result, bool& typical);

  // Keeps the membership and verdict of an event the explanation classifies.
  void add(const EventAccessor& event, float membership, const TopmostResult* verdict,
           const EventCoordinates& coordinates, const float* impacts) override;

 private:
  // The lock of a use of the connection, once the file is known to be still the results'.
  ResultsDatabaseUse use() const { return ResultsDatabaseUse(owner_.databasePath(), &*opened_); }
  // Builds what a cut run left out of the results, said in repairs_.
  void restoreIndexes();
  void loadIds(const std::wstring& orderBy);
  void fetchCurrent();
  // The literal values of every model column of the current event, row after row (the main
  // row, then its sequence rows).
  std::vector<Variant> literalValuesOfCurrent(std::int32_t& rowCount);
  Precedent precedentOfCurrent(ModelStatistics& statistics, float membership, bool retrain, bool& grew);
  bool isSequenceToComplete() const;
  void buildRawColumns();
  ClusterExplanation& explanation();

  const ClusterClassificationResults& owner_;
  Serializer& serializer_;
  ComPtr<ado::Connection> connection_;
  std::optional<OpenedResultsFile> opened_;
  std::vector<std::wstring> tableFields_;
  std::vector<std::wstring> repairs_;
  std::vector<std::int32_t> ids_;
  std::wstring orderBy_;  // the order ids_ was read in
  std::int32_t currentRow_ = 0;
  ComPtr<ado::Recordset> current_;
  std::int32_t dialogRow_ = 0;
  std::function<void(std::int32_t, bool)> follower_;
  bool trained_ = false;
  ModelStatistics statistics_;
  SequenceSettings sequence_;
  PrecedentSet precedents_;
  std::unique_ptr<RawColumnSet> rawColumns_;
  std::unique_ptr<ClusterExplanation> explanation_;
  float lastMembership_ = -1.0f;
  TopmostResult lastResult_;
};

}  // namespace orvane
