#include "console/runs/cluster_results_export.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <optional>
#include <set>

#include "analysis/datasource/source_factory.h"
#include "analysis/runs/analyst_marks.h"
#include "analysis/runs/cluster_classification.h"
#include "analysis/runs/cluster_classification_results.h"
#include "analysis/runs/cluster_results_object.h"
#include "analysis/runs/cluster_training.h"
#include "analysis/runs/marks_since_listing.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/model_tree.h"
#include "analysis/store/results_database_lock.h"
#include "console/runs/run_naming.h"
#include "console/runs/run_strings.h"
#include "console/shell/export_to_csv.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/field.h"
#include "platform/ado/recordset.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/locale.h"
#include "platform/win32/atomic_save.h"
#include "platform/win32/interruption.h"
#include "platform/win32/string_resources.h"

namespace orvane {

namespace {

constexpr const wchar_t* kNotAvailable = L"n/a";
constexpr const wchar_t* kMissing = L"-";
constexpr const wchar_t* kMembershipHeader = L"Membership";
constexpr const wchar_t* kVerdictHeader = L"Principal Variables";
constexpr std::int32_t kPrincipalVariablesHidden = 0x100;

// The results' rows in the order the Export writes them, the order their list shows them in: by
// membership, ties by event, and an event the list marked since it read its rows at the
// membership it was listed with (marks_since_listing.h), its row as it is now. Streams the table
// in that order and fetches only the few marked rows by their event. Fields are read by name
// (ignoring case); VT_EMPTY when the table has no such column.
class ListedRows {
 public:
  // select: "select e.*, ... from [<main table>] e", every row's fields.
  ListedRows(const ComPtr<ado::Connection>& connection, const std::wstring& select, std::vector<ListedPlace> marked)
      : connection_(connection), select_(select), marked_(std::move(marked)) {
    ordered_ = makeCom<ado::Recordset>();
    ordered_->open(select_ + L" order by e." + resultColumns::kMembership + L", e." + resultColumns::kEventId,
                   connection_);
    eventIndex_ = indexOf(resultColumns::kEventId);
    membershipIndex_ = indexOf(resultColumns::kMembership);
    for (const ListedPlace& place : marked_) markedEvents_.insert(place.event);
    settle();
  }
  bool atEnd() const noexcept { return current_ == nullptr; }
  void next() {
    if (current_ == ordered_.get())
      ordered_->moveNext();
    else
      ++nextMarked_;
    settle();
  }
  std::int32_t indexOf(const std::wstring& name) const { return ordered_->fields().indexOf(name); }
  Variant value(std::int32_t index) const { return index < 0 || !current_ ? Variant() : current_->value(index); }

 private:
  ListedPlace placeInTable() const {
    const Variant membership = ordered_->value(membershipIndex_);
    return {toInt32(ordered_->value(eventIndex_)),
            membership.isEmptyOrNull() ? std::nullopt : std::optional<double>(toDouble(membership, kLocaleEnglishUS))};
  }
  // Stands on the next row to write: the table's next one not marked since its listing, or a
  // marked one listed before it.
  void settle() {
    while (!ordered_->eof() && markedEvents_.count(placeInTable().event) > 0) ordered_->moveNext();
    for (; nextMarked_ < marked_.size(); ++nextMarked_) {
      const ListedPlace& place = marked_[nextMarked_];
      if (!ordered_->eof() && !listedBefore(place, placeInTable())) break;
      markedRow_ = connection_->execute(select_ + L" where e." + resultColumns::kEventId + L" = ?",
                                         {Variant(place.event)}, nullptr);
      // An event removed since its listing has no row to write.
      if (markedRow_ && !markedRow_->eof()) {
        current_ = markedRow_.get();
        return;
      }
    }
    current_ = ordered_->eof() ? nullptr : ordered_.get();
  }

  ComPtr<ado::Connection> connection_;
  std::wstring select_;
  std::vector<ListedPlace> marked_;
  std::set<std::int32_t> markedEvents_;
  std::size_t nextMarked_ = 0;
  ComPtr<ado::Recordset> ordered_;
  ComPtr<ado::Recordset> markedRow_;
  const ado::Recordset* current_ = nullptr;
  std::int32_t eventIndex_ = -1;
  std::int32_t membershipIndex_ = -1;
};

}  // namespace

std::wstring exportedMembership(const Variant& membership) {
  if (membership.isEmptyOrNull()) return kMissing;
  const double value = static_cast<float>(toDouble(membership));
  if (std::isnan(value)) return kMissing;
  if (value < 0) return kNotAvailable;
  // "%9.7f" without the user's (or Qt's process) locale: the file is read by machines.
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 7).ptr;
  std::wstring out(text, end);
  if (out.size() < 9) out.insert(0, 9 - out.size(), L' ');
  return out;
}

std::wstring exportedValue(const Variant& value) {
  if (value.isEmptyOrNull()) return kMissing;
  if ((value.vt() == VT_R8 && std::isnan(value.r8())) || (value.vt() == VT_R4 && std::isnan(value.r4())))
    return kMissing;
  return toText(value);
}

std::wstring exportedVerdict(const Variant& variety, const Variant& summary) {
  if (!variety.isEmptyOrNull()) {
    std::wstring text = toText(variety);
    if (!text.empty()) {
      const auto brace = text.rfind(L'{');
      if (text.back() == L'}' && brace != std::wstring::npos) text.erase(brace);
      return text;
    }
  }
  if (!summary.isEmptyOrNull()) {
    const std::wstring text = toText(summary);
    if (!text.empty()) return text;
  }
  return kNotAvailable;
}

namespace {

// How often the writing asks whether the user stopped it: a few hundred rows are well under a
// millisecond of its work.
constexpr std::size_t kRowsBetweenStopChecks = 256;
constexpr std::int32_t kRowsBetweenProgress = 16384;
constexpr const wchar_t* kMarkColumn = L"orvane_MarkMembership";

// The export; without maxRows, the limit of the report's results list.
bool exportRows(const Classification& report, const ConcreteModel& model, const std::wstring& path,
                std::optional<std::int32_t> limit, ExportedRows* counted, const ExportProgress& progress) {
  const ClusterSettings cluster = loadClusterSettings(model.serializer());
  const bool singleEvent = cluster.sequence.isTrivial || cluster.sequence.maxLength < 2;
  const ClusterClassificationResults results(report, model, cluster.columns, singleEvent);
  if (!results.hasResults()) return false;

  ModelFamily::config& config = model.family()->configuration();
  ClassificationSettings settings;
  config.loadClassificationSettings(settings, report, &model);
  const std::int32_t maxRows = limit ? *limit : settings.maxEvents2Show;
  DataSourceDescription description;
  if (!config.loadDataSourceFor(description, false, &report).first) return false;

  std::vector<std::wstring> columns;
  const FieldDescriptors fields = getDataSourceFields(description);
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (!settings.useExhaustiveSearch || cluster.columns.hasColumn(fields[i].name)) columns.push_back(fields[i].name);
  const bool withVerdict = (settings.topmostMode & kPrincipalVariablesHidden) == 0;

  // The analyst's marks come last: users' tools read the columns before them by their places.
  std::vector<std::wstring> header{kMembershipHeader};
  if (withVerdict) header.push_back(kVerdictHeader);
  header.insert(header.end(), columns.begin(), columns.end());
  header.push_back(kMarkHeader);

  // The user chooses before the results are read: a run publishing meanwhile waits for the
  // reading (analysis/store/results_database_lock.h), and must not wait for the user.
  std::wstring file = path;
  if (file.empty()) {
    const std::optional<std::wstring> chosen = chooseCsvFile();
    if (!chosen) return false;
    file = *chosen;
  }

  // Read whole while no run replaces the file.
  const ResultsDatabaseUse reading(results.databasePath());
  auto connection = makeCom<ado::Connection>();
  connection->open(ado::makeJetConnectionString(results.databasePath()));
  const std::wstring table = storedMainTable(*connection, results.mainTable());
  ExportedRows exported;
  exported.limit = maxRows;
  // The run that made the rows read here: read on the same connection, under the same use.
  exported.madeBy = readResultsRunNotes(*connection).madeBy;
  if (const ComPtr<ado::Recordset> count = connection->execute(L"select count(*) from [" + table + L"]"))
    exported.events = toInt64(count->value(0));
  // The rows as the results list shows them, also right after a mark made there.
  ListedRows reader(connection,
                    L"select e.*, " + markMembershipSql(table, L"e", classificationVerdictNames().reclassifiedEvent) +
                        L" as " + kMarkColumn + L" from [" + table + L"] e",
                    marksSinceListing(results.databasePath()));
  const std::int32_t membership = reader.indexOf(resultColumns::kMembership);
  const std::int32_t variety = reader.indexOf(resultColumns::kTopmostVariety);
  const std::int32_t summary = reader.indexOf(resultColumns::kTopmostSummary);
  const std::int32_t mark = reader.indexOf(kMarkColumn);
  struct Column {
    std::int32_t index;
    bool modelNumbers;
  };
  std::vector<Column> columnIndexes;
  for (const std::wstring& column : columns)
    columnIndexes.push_back({reader.indexOf(column), holdsModelNumbers(cluster.columns, column)});

  const auto writeRows = [&](const ContentSink& append) {
    // The file is the table alone, its columns' names on its first line, so that whatever reads
    // a table by its columns' names reads it; the run it is of is said beside it (the Export's
    // box, the mail's body).
    Export2Csv csv;
    csv.openOnto(append, header, L",");
    InterruptionPace stopChecks(kRowsBetweenStopChecks);
    const std::int64_t toWrite = maxRows > 0 && maxRows < exported.events ? maxRows : exported.events;
    std::vector<std::wstring> cells;
    for (std::int32_t row = 0; !reader.atEnd() && (maxRows < 1 || row < maxRows); ++row, reader.next()) {
      stopChecks.step();
      if (progress && row % kRowsBetweenProgress == 0) progress(row, toWrite);
      cells.clear();
      cells.push_back(exportedMembership(reader.value(membership)));
      if (withVerdict) cells.push_back(exportedVerdict(reader.value(variety), reader.value(summary)));
      for (const Column& column : columnIndexes) {
        if (column.index < 0) {
          cells.emplace_back(kNotAvailable);
          continue;
        }
        const Variant value = reader.value(column.index);
        cells.push_back(exportedValue(column.modelNumbers ? shownModelNumber(value) : value));
      }
      const Variant marked = reader.value(mark);
      cells.push_back(markText(marked.isEmptyOrNull() ? std::nullopt
                                                      : std::optional<double>(toDouble(marked, kLocaleEnglishUS))));
      csv.writeRow(row, cells);
      ++exported.written;
    }
    csv.finish();
    if (progress) progress(exported.written, toWrite);
  };
  // The rows go to a file beside the chosen one, which takes its name once it is whole: a Stop
  // or a failure on the way leaves what stood under the name as it was. What the reading throws
  // goes on; a file that cannot be made or written is this export's false.
  std::exception_ptr readingFailed;
  // Where the file system makes no nameless files, an Export killed on the way left its
  // temporary beside the name; the next Export of that name takes it away.
  removeCutSaves(file);
  try {
    saveFileAtomically(file, [&](const ContentSink& append) {
      bool appending = false;
      const ContentSink appended = [&](std::string_view piece) {
        appending = true;
        append(piece);
        appending = false;
      };
      try {
        writeRows(appended);
      } catch (...) {
        if (!appending) readingFailed = std::current_exception();
        throw;
      }
    });
  } catch (...) {
    if (readingFailed) std::rethrow_exception(readingFailed);
    return false;
  }
  if (counted) *counted = exported;
  return true;
}

}  // namespace

bool exportClusterResults(const Classification& report, const ConcreteModel& model, const std::wstring& path,
                          std::int32_t maxRows, ExportedRows* counted, const ExportProgress& progress) {
  return exportRows(report, model, path, maxRows, counted, progress);
}

bool exportReportedEvents(const Classification& report, const ConcreteModel& model, const std::wstring& path,
                          ExportedRows* counted, const ExportProgress& progress) {
  return exportRows(report, model, path, std::nullopt, counted, progress);
}

}  // namespace orvane
