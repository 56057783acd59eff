/*
 * Serves one cluster's classified events to a results list and builds the stores a classification
 * run writes through. The rows, sort order, severity images, tooltips, findings counts and run
 * notes all come from an impl results object that openResults opens on first use. rowCount,
 * fetchRow, sortByColumn, findings, runNotes and tipStrings hold a ResultsDatabaseUse on the path
 * while they read. rowCount, findings and runNotes also check that the file still exists, and
 * release the object when it is gone. openResults reopens on a replaced file and, through
 * noteRunOpened, compares each opened run's name with the first one seen. setColumns keeps
 * shownColumns_ and shownModelNumbers_ index-aligned, and fetchRow and sortByColumn depend on
 * that.
 */
#include "analysis/runs/cluster_classification_results.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>

#include "analysis/engine/event_accessor.h"
#include "analysis/runs/analyst_marks.h"
#include "analysis/runs/cluster_classification.h"
#include "analysis/runs/cluster_results_object.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/concrete_model.h"
#include "analysis/store/results_database_lock.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"
#include "platform/oleaut/variant_arrays.h"

namespace orvane {

namespace rc = resultColumns;

namespace {

constexpr wchar_t kNotAvailable[] = L"n/a";

// A negative membership is the "n/a" marker, so the cell never shows a negative number.
std::wstring membershipText(float membership) {
  if (membership < 0.0f) return kNotAvailable;
  // Seven decimals in at least nine places, as printf's "%9.7f" writes them in the C locale:
  // the list shows the same digits whatever locale the process was given.
  char digits[64];
  // The largest float, about 3.4e38, has 39 integer digits plus a point and seven decimals (47
  // characters), which fits the 64-byte buffer.
  const auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, static_cast<double>(membership), std::chars_format::fixed, 7);
  // If to_chars fails, the range is empty and the padding below turns the cell into nine spaces.
  std::wstring text(digits, error == std::errc() ? end : digits);
  if (text.size() < 9) text.insert(0, 9 - text.size(), L' ');
  return text;
}

}  // namespace

ClusterClassificationResults::ClusterClassificationResults(const Classification& report, const ConcreteModel& model,
                                                           const ModelColumns& columns, bool singleEvent)
    : report_(report),
      model_(model),
      databasePath_(clusterDatabasePath(report.folderPath(), model)),
      mainTable_(clusterMainTableName(model)),
      columns_(columns),
      singleEvent_(singleEvent) {}

ClusterClassificationResults::~ClusterClassificationResults() = default;

// access with F_OK tests only that the path exists, not that it can be opened.
bool ClusterClassificationResults::hasResults() const {
  return ::access(toUtf8(databasePath_).c_str(), F_OK) == 0;
}

std::unique_ptr<ClassifiedEventsInJetDB> ClusterClassificationResults::createEventStore(
    const RawColumnSet* rawColumns, const FieldDescriptors& sourceFields, bool keepExisting) {
  // Writes to the report's own database, with keepExisting passed through and unfinished false.
  return makeStore(databasePath_, rawColumns, sourceFields, keepExisting, false);
}

std::unique_ptr<ClassifiedEventsInJetDB> ClusterClassificationResults::createEventStoreAt(
    const std::wstring& path, const RawColumnSet* rawColumns, const FieldDescriptors& sourceFields) {
  // Writes to a separate path, always as a fresh, unfinished database.
  return makeStore(path, rawColumns, sourceFields, false, true);
}

std::unique_ptr<ClassifiedEventsInJetDB> ClusterClassificationResults::makeStore(const std::wstring& path,
                                                                                const RawColumnSet* rawColumns,
                                                                                const FieldDescriptors& sourceFields,
                                                                                bool keepExisting,
                                                                                bool unfinished) {
  releaseResults();
  // New results take the rule's name, whatever name the results they replace were read under.
  mainTable_ = clusterMainTableName(model_);
  // omitRows follows singleEvent_, and the verdict names are those of classification.
  return std::make_unique<ClassifiedEventsInJetDB>(ClassifiedEventsInJetDB::Options{
      .databasePath = path,
      .mainTable = mainTable_,
      .columns = columns_,
      .omitRows = singleEvent_,
      .rawColumns = rawColumns,
      .sourceFields = sourceFields,
      .keepExisting = keepExisting,
      .unfinished = unfinished,
      .names = classificationVerdictNames()});
}

// Both vectors are rebuilt together, so fetchRow's index c names the same column in each.
void ClusterClassificationResults::setColumns(std::vector<std::wstring> names, bool showVerdict) {
  shownColumns_ = std::move(names);
  shownModelNumbers_.clear();
  for (const std::wstring& column : shownColumns_) shownModelNumbers_.push_back(holdsModelNumbers(columns_, column));
  showVerdict_ = showVerdict;
}

void ClusterClassificationResults::setThresholds(const std::array<float, 3>& thresholds) { thresholds_ = thresholds; }

void ClusterClassificationResults::releaseResults() noexcept { results_.reset(); }

ClusterClassificationResults::impl& ClusterClassificationResults::openResults() {
  // A run that put new results over the file, or a clean that removed it, leaves the object
  // open on a file that is no longer the results.
  if (results_ && results_->fileReplaced()) {
    releaseResults();
    // The flag is set before reopening, so noteRunOpened tells the listener even when the new file
    // names the same run.
    changedUnderView_ = true;
  }
  if (!results_) {
    // If the impl constructor throws, results_ stays null and noteRunOpened does not run.
    results_ = std::make_unique<impl>(*this);
    noteRunOpened();
  }
  return *results_;
}

// The first opening records its run name, and a file without notes counts as "". For example, if
// "A" is first and a later opening reads "B", the flag is set. Once set, it stays set here, so
// each later opening tells the listener again.
void ClusterClassificationResults::noteRunOpened() {
  std::wstring run;
  try {
    if (const std::optional<ResultsMadeBy> made = results_->runNotes().madeBy) run = made->run;
  } catch (const std::exception&) {
    // Notes that do not read name no run; the rows say what else is wrong with the file.
  }
  if (!firstRun_) firstRun_ = run;
  else if (*firstRun_ != run) changedUnderView_ = true;
  if (changedUnderView_) tellChanged();
}

std::int32_t ClusterClassificationResults::rowCount() {
  // The lock is taken before the existence check, so a publish cannot fall between the check and
  // the count.
  const ResultsDatabaseUse reading(databasePath_);
  // "Clean Model" and a deleted report take the database away under an open view: it then
  // offers no rows instead of the rows of a file that is gone.
  if (!hasResults()) {
    releaseResults();
    return 0;
  }
  const auto events = static_cast<std::int32_t>(openResults().eventCount());
  // With maxRows_ 100 and 250 events the result is 100. With maxRows_ 0 or -1 it is 250, and with
  // 40 events it is 40.
  return maxRows_ > 0 && maxRows_ < events ? maxRows_ : events;
}

Variant ClusterClassificationResults::fetchRow(std::int32_t row) {
  // No run replaces the results between the look at their rows and the reading of one.
  const ResultsDatabaseUse reading(databasePath_);
  // rowCount may release the results when the file is gone, so the range check comes before
  // openResults.
  if (row < 0 || row >= rowCount()) return Variant::null();
  impl& results = openResults();
  if (!results.moveTo(row)) return Variant::null();
  std::vector<Variant> cells;
  cells.reserve(shownColumns_.size() + 3);
  const std::optional<float> membership = results.membership();
  // The membership is always the first cell, and a NULL membership gives an empty Variant.
  cells.push_back(membership ? Variant(membershipText(*membership)) : Variant());
  if (showVerdict_) {
    const Variant variety = results.field(rc::kTopmostVariety);
    const Variant summary = results.field(rc::kTopmostSummary);
    // A non-empty variety wins, shown through shownVerdict; otherwise the summary is shown, with
    // an empty summary as "n/a". When both are NULL the cell is empty.
    if (!variety.isEmptyOrNull() && !toText(variety).empty()) {
      cells.emplace_back(shownVerdict(toText(variety)));
    } else if (!summary.isEmptyOrNull()) {
      const std::wstring text = toText(summary);
      cells.emplace_back(text.empty() ? std::wstring(kNotAvailable) : text);
    } else {
      cells.emplace_back();
    }
  }
  for (std::size_t c = 0; c < shownColumns_.size(); ++c) {
    const Variant value = results.field(shownColumns_[c]);
    // Only an empty Variant becomes "n/a"; a NULL value goes on to the column's own formatting.
    if (value.isEmpty()) cells.emplace_back(kNotAvailable);
    else cells.push_back(shownModelNumbers_[c] ? shownModelNumber(value) : value);
  }
  // The cells total one membership, an optional verdict, the shown columns and one mark, which the
  // reserve of size + 3 covers.
  cells.emplace_back(markText(results.markMembership()));
  return makeVariantArray(std::move(cells));
}

std::int32_t ClusterClassificationResults::imageIndex(std::int32_t row) {
  // Read from the row fetchRow has just read, in memory: no use of the file to wait for (an
  // opening takes the lock itself), and the list asks it for every row it paints.
  impl& results = openResults();
  // The image is read only for the row the object is positioned on; any other row gets -1.
  if (row != results.currentRow()) return -1;
  const std::optional<float> membership = results.membership();
  // The level comes from thresholds_, which default to {0.1, 0.3, 0.5}.
  return membership ? severityLevel(*membership, thresholds_) : -1;
}

std::int32_t ClusterClassificationResults::sortByColumn(std::int32_t column) {
  // Column 0 is the membership, column 1 is the verdict when it is shown, and the data columns
  // follow. For example, with the verdict shown and three data columns, columns 0, 2, 3 and 4
  // sort, and column 3 maps to shownColumns_[1].
  const std::int32_t firstData = showVerdict_ ? 2 : 1;
  if (showVerdict_ && column == 1) return -1;
  if (column < 0 || column >= firstData + static_cast<std::int32_t>(shownColumns_.size())) return -1;
  // sortColumn_ and ascending_ change before sortBy runs, and a refused sort leaves them changed.
  if (column == sortColumn_) {
    ascending_ = !ascending_;
  } else {
    sortColumn_ = column;
    ascending_ = true;
  }
  const std::wstring name =
      column == 0 ? std::wstring(rc::kMembership) : shownColumns_[static_cast<std::size_t>(column - firstData)];
  const ResultsDatabaseUse sorting(databasePath_);
  // sortBy takes a descending flag, hence the negation.
  if (!openResults().sortBy(name, !ascending_)) return -1;
  return ascending_ ? 0 : 1;
}

ClusterClassificationResults::Findings ClusterClassificationResults::findings() {
  const ResultsDatabaseUse reading(databasePath_);
  Findings counted;
  if (!hasResults()) {
    releaseResults();
    return counted;
  }
  impl& results = openResults();
  const std::vector<std::vector<std::int32_t>> found = results.analysesFindings();
  std::vector<std::int32_t> flagged;
  // Each finding's events are flattened, then sorted and deduplicated, so an event flagged by two
  // findings counts once. For example, {{3,5},{5,9}} gives findings 2 and events 3 ({3,5,9}).
  for (const std::vector<std::int32_t>& events : found) flagged.insert(flagged.end(), events.begin(), events.end());
  std::sort(flagged.begin(), flagged.end());
  flagged.erase(std::unique(flagged.begin(), flagged.end()), flagged.end());
  counted.findings = static_cast<std::int64_t>(found.size());
  counted.events = static_cast<std::int64_t>(flagged.size());
  const std::vector<std::int32_t>& listed = results.listedIds();
  counted.rows = static_cast<std::int64_t>(listed.size());
  // With no limit, or a limit that covers every listed row, the unlisted counts stay 0.
  if (maxRows_ <= 0 || static_cast<std::size_t>(maxRows_) >= listed.size()) return counted;
  counted.unlistedRows = counted.rows - maxRows_;
  // The offered rows are the first maxRows_ ids in list order, sorted here for binary_search. For
  // example, with listed {9,1,3,…} and maxRows_ 2, offered is {1,9}. Events 3 and 5 are then
  // unlisted, and finding {3,5} is unlisted while {5,9} is not.
  std::vector<std::int32_t> offered(listed.begin(), listed.begin() + maxRows_);
  std::sort(offered.begin(), offered.end());
  const auto isOffered = [&offered](std::int32_t id) { return std::binary_search(offered.begin(), offered.end(), id); };
  counted.unlistedEvents = std::count_if(flagged.begin(), flagged.end(), [&](std::int32_t id) { return !isOffered(id); });
  counted.unlistedFindings = std::count_if(found.begin(), found.end(), [&](const std::vector<std::int32_t>& events) {
    return std::none_of(events.begin(), events.end(), isOffered);
  });
  if (counted.unlistedEvents == 0) return counted;
  // binary_search below needs milder in ascending order.
  const std::vector<std::int32_t> milder = results.eventsMarkedMilder();
  const auto isMilder = [&milder](std::int32_t id) { return std::binary_search(milder.begin(), milder.end(), id); };
  counted.unlistedEventsMarkedMilder =
      std::count_if(flagged.begin(), flagged.end(), [&](std::int32_t id) { return !isOffered(id) && isMilder(id); });
  counted.unlistedFindingsMarkedMilder =
      std::count_if(found.begin(), found.end(), [&](const std::vector<std::int32_t>& events) {
        // A finding counts as marked milder only when none of its events is offered and every one
        // of them is marked milder.
        return std::none_of(events.begin(), events.end(), isOffered) && std::all_of(events.begin(), events.end(), isMilder);
      });
  return counted;
}

ResultsRunNotes ClusterClassificationResults::runNotes() {
  const ResultsDatabaseUse reading(databasePath_);
  if (!hasResults()) {
    releaseResults();
    return {};
  }
  return openResults().runNotes();
}

bool ClusterClassificationResults::tipStrings(std::int32_t row, std::wstring& title, std::wstring& text) {
  const ResultsDatabaseUse reading(databasePath_);
  if (row < 0 || row >= rowCount()) return false;
  impl& results = openResults();
  // The return of moveTo is ignored here; the range was checked against rowCount just above.
  results.moveTo(row);
  std::vector<ResultEntry> entries;
  results.resultEntries(entries);
  CompiledEvent event;
  TopmostResult result;
  bool typical = false;
  const std::unique_ptr<EventAccessor> explained = results.explainCurrent(event, result, typical);
  // The first entry is the verdict that decided the row, so its membership picks between "n/a" and
  // the row's own membership for the title.
  const bool negative = !entries.empty() && entries.front().membership < 0.0f;
  title = L"Membership: " + (negative ? std::wstring(kNotAvailable) : membershipText(results.currentResult().first));
  // When the deciding entry is the model's own result and re-classifying gave entries, the text
  // lists at most three of them by descending share. The stable sort keeps ties in their order.
  // Otherwise the text is the stored verdict text.
  if (!entries.empty() && entries.front().modelsOwnResult && !result.entries.empty()) {
    TopmostResult sorted = result;
    std::stable_sort(sorted.entries.begin(), sorted.entries.end(),
                     [](const TopmostEntry& a, const TopmostEntry& b) { return a.share > b.share; });
    text = sorted.summaryText(3, singleEvent_, L",");
  } else {
    text = entries.empty() ? std::wstring() : entries.front().verdictText;
  }
  return true;
}

}  // namespace orvane
