#include "analysis/runs/cluster_results_object.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "analysis/base/diagnostic_log.h"
#include "analysis/engine/raw_column_set.h"
#include "analysis/runs/analyst_marks.h"
#include "analysis/runs/cluster_classification.h"
#include "analysis/runs/cluster_explanation.h"
#include "analysis/runs/marks_since_listing.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/concrete_model.h"
#include "analysis/store/number_list.h"
#include "platform/ado/connection_string.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/locale.h"

namespace orvane {

namespace rc = resultColumns;

namespace {

std::wstring bracketed(const std::wstring& name) { return L"[" + name + L"]"; }

double asDouble(const Variant& value) { return value.isEmptyOrNull() ? 0.0 : toDouble(value, kLocaleEnglishUS); }

// The decimal number a float threshold was typed as (its shortest text). Memberships are
// compared with that number, not with the float nearest it: the float nearest 0.01, which a
// Bad mark stores, lies just below 0.01 and so is below a threshold of 0.01.
double decimalValue(float threshold) noexcept {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, threshold);
  double value = threshold;
  if (written.ec == std::errc()) std::from_chars(text, written.ptr, value);
  return value;
}

}  // namespace

std::int32_t severityLevel(float membership, const std::array<float, 3>& thresholds) noexcept {
  const double m = membership;
  if (m < decimalValue(thresholds[0])) return 0;
  if (m < decimalValue(thresholds[1])) return 1;
  if (m < decimalValue(thresholds[2])) return 2;
  return 3;
}

void parseNumberList(const Variant& text, float* out, std::size_t count) {
  if (!text.isEmptyOrNull()) readNumberList(toText(text, kLocaleEnglishUS), out, count);
}

float numericModelValue(const Variant& stored) { return static_cast<float>(toDouble(stored, kLocaleEnglishUS)); }

bool holdsModelNumbers(const ModelColumns& columns, const std::wstring& column) {
  for (const ColumnDefinition& definition : columns)
    if (ado::equalsAsciiNoCase(definition.name, column)) return !definition.isDiscrete();
  return false;
}

Variant shownModelNumber(const Variant& stored) {
  if (stored.vt() != VT_R8) return stored;
  const double value = stored.r8();
  const auto single = static_cast<float>(value);
  if (!std::isfinite(value) || static_cast<double>(single) != value) return stored;
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, single);
  double shortest = value;
  if (written.ec != std::errc() || std::from_chars(text, written.ptr, shortest).ec != std::errc()) return stored;
  return Variant(shortest);
}

std::wstring shownVerdict(const std::wstring& storedVerdict) {
  if (storedVerdict.empty() || storedVerdict.back() != L'}') return storedVerdict;
  const std::size_t open = storedVerdict.rfind(L'{');
  return open == std::wstring::npos ? storedVerdict : storedVerdict.substr(0, open);
}

ClusterClassificationResults::impl::impl(ClusterClassificationResults& owner)
    : ClassifiedEventCollection(classificationVerdictNames()),
      owner_(owner),
      serializer_(owner.model().serializer()),
      statistics_(owner.columns()) {
  serializer_.loadPrecedents(precedents_);
  trained_ = serializer_.hasLearningResults();
  if (trained_) serializer_.loadModelStatistics(owner_.columns(), statistics_, false);
  serializer_.loadSequenceSettings(sequence_);

  connection_ = makeCom<ado::Connection>();
  // Opened, its journal rolled back and its indexes written while no run replaces the file.
  const ResultsDatabaseUse opening(owner_.databasePath());
  // The store made the file; a missing one is no results, not a new empty database.
  if (!owner_.hasResults())
    throw ComError(ado::adErrProviderFailed, L"The classification results do not exist: " + owner_.databasePath(),
                   L"ClusterClassificationResults");
  connection_->open(ado::makeJetConnectionString(owner_.databasePath()));
  opened_.emplace(owner_.databasePath());
  owner.mainTable_ = storedMainTable(*connection_, owner.mainTable_);
  restoreIndexes();
  const ComPtr<ado::Recordset> layout =
      connection_->execute(L"select * from " + bracketed(owner_.mainTable()) + L" where 0=1");
  if (layout)
    for (const ado::ColumnInfo& column : layout->columns()) tableFields_.push_back(column.name);
  // The list opens in membership order: the index a click on that header makes serves every
  // later opening of the results, which then reads the order instead of sorting every event.
  sortBy(rc::kMembership, false);
}

void ClusterClassificationResults::impl::restoreIndexes() {
  try {
    if (!restoreAspectsIndex(*connection_, owner_.mainTable())) return;
  } catch (const ComError&) {
    // Another connection writes the file now, or it is read-only: the rows read without the
    // index, and a later opening builds it.
    return;
  }
  repairs_.push_back(L"The classification results '" + owner_.databasePath() +
                     L"' were left by an interrupted run without the index of their aspects; it has been built.");
  debugLogStamped(repairs_.back() + L"\n");
}

ClusterClassificationResults::impl::~impl() {
  forgetMarksSinceListing(this);
  current_ = nullptr;
  if (connection_) connection_->close();
}

void ClusterClassificationResults::impl::loadIds(const std::wstring& orderBy) {
  std::vector<std::int32_t> ids;
  const std::wstring sql = L"select " + std::wstring(rc::kEventId) + L" from " + bracketed(owner_.mainTable()) +
                           L" order by " + orderBy + L", " + rc::kEventId;
  // A million ids are read straight from the engine's cursor: a recordset would make a field
  // object per row, which costs more than the query.
  const std::unique_ptr<ado::RowCursor> rows = connection_->backend().execute(sql, {}, nullptr);
  std::vector<Variant> row;
  while (rows && rows->next(row)) ids.push_back(toInt32(row.at(0)));
  ids_.swap(ids);
  orderBy_ = orderBy;
  // Read again, the rows stand where their marks put them.
  forgetMarksSinceListing(this);
  current_ = nullptr;
  currentRow_ = 0;
}

bool ClusterClassificationResults::impl::moveTo(std::int32_t row) {
  if (row < 0 || static_cast<std::size_t>(row) >= ids_.size()) {
    current_ = nullptr;
    currentRow_ = static_cast<std::int32_t>(ids_.size());
    return false;
  }
  if (row != currentRow_ || !current_) {
    currentRow_ = row;
    fetchCurrent();
  }
  return true;
}

void ClusterClassificationResults::impl::fetchCurrent() {
  const ResultsDatabaseUse reading = use();
  current_ = connection_->execute(L"select * from " + bracketed(owner_.mainTable()) + L" where " + rc::kEventId +
                                      L"=?",
                                  {Variant(ids_[static_cast<std::size_t>(currentRow_)])}, nullptr);
  // A row deleted behind the list's back reads as absent rather than failing every cell.
  if (current_ && current_->eof()) current_ = nullptr;
}

Variant ClusterClassificationResults::impl::field(const std::wstring& name) const {
  if (!current_) return Variant();
  const std::int32_t at = current_->fields().indexOf(name);
  return at < 0 ? Variant() : current_->value(at);
}

std::optional<float> ClusterClassificationResults::impl::membership() const {
  const Variant value = field(rc::kMembership);
  if (value.isEmptyOrNull()) return std::nullopt;
  return static_cast<float>(toDouble(value, kLocaleEnglishUS));
}

std::optional<double> ClusterClassificationResults::impl::markMembership() {
  if (!current_) return std::nullopt;
  // Few events are marked: the database is asked only of one that is.
  const Variant variety = field(rc::kTopmostVariety);
  const Variant agent = field(rc::kClassifiedByAgent);
  const bool marked = (!variety.isEmptyOrNull() && toText(variety) == names.reclassifiedEvent) ||
                      (!agent.isEmptyOrNull() && toInt32(agent) == kPrecedentAgent);
  if (!marked) return std::nullopt;
  const ResultsDatabaseUse reading = use();
  const std::wstring sql = L"select " + markMembershipSql(owner_.mainTable(), L"e", names.reclassifiedEvent) +
                           L" from " + bracketed(owner_.mainTable()) + L" e where e." + rc::kEventId + L"=?";
  const ComPtr<ado::Recordset> rows = connection_->execute(sql, {field(rc::kEventId)}, nullptr);
  if (!rows || rows->eof()) return std::nullopt;
  const Variant mark = rows->value(0);
  if (mark.isEmptyOrNull()) return std::nullopt;
  return toDouble(mark, kLocaleEnglishUS);
}

std::vector<std::vector<std::int32_t>> ClusterClassificationResults::impl::analysesFindings() {
  // The store writes the agent code 2 for a rule's verdict and 4 for a precedent's (a mark);
  // the model's own row among the aspects has the empty agent name and, for a mark, the mark's
  // membership. As in the analyses' own ranking, a mark as severe as Bad (0.01) or more leaves
  // a finding among the findings; a milder mark and a rule take the event out. The database
  // numbers the findings, so agents and summaries compare as the analyses' own ranking groups
  // them (with the columns' collation).
  const std::wstring main = bracketed(owner_.mainTable());
  const std::wstring aspects = bracketed(owner_.mainTable() + rc::kAspectsSuffix);
  const std::wstring id = rc::kEventId, agent = rc::kClassifiedByAgent, summary = rc::kTopmostSummary;
  const std::wstring marked = L"(select min(m." + std::wstring(rc::kMembership) + L") from " + aspects + L" m where m." +
                              id + L" = e." + id + L" and (m." + agent + L" = '' or m." + agent + L" is null))";
  const std::wstring flagged = L"select a." + id + L" as id, a." + agent + L" as agent, a." + summary +
                               L" as summary from " + aspects + L" a join " + main + L" e on e." + id + L" = a." + id +
                               L" where a." + agent + L" <> '' and (e." + agent + L" is null or e." + agent +
                               L" not in (2, 4) or (e." + agent + L" = 4 and " + marked + L" <= 0.01))";
  const std::wstring sql = L"with flagged as (" + flagged +
                           L"), numbered as (select agent, summary, dense_rank() over (order by agent, summary) "
                           L"as finding from (select distinct agent, summary from flagged)) "
                           L"select distinct n.finding, f.id from flagged f join numbered n on n.agent is f.agent "
                           L"and n.summary is f.summary order by 1, 2";
  std::vector<std::vector<std::int32_t>> findings;
  const std::unique_ptr<ado::RowCursor> rows = connection_->backend().execute(sql, {}, nullptr);
  std::vector<Variant> row;
  while (rows && rows->next(row)) {
    const auto finding = static_cast<std::size_t>(toInt32(row.at(0)));
    if (findings.size() < finding) findings.resize(finding);
    findings[finding - 1].push_back(toInt32(row.at(1)));
  }
  return findings;
}

std::vector<std::int32_t> ClusterClassificationResults::impl::eventsMarkedMilder() {
  const ResultsDatabaseUse reading = use();
  // As the analyses' ranking and analysesFindings take a mark: as severe as Bad at 0.01 or less.
  const std::wstring sql = L"select e." + std::wstring(rc::kEventId) + L" from " + bracketed(owner_.mainTable()) +
                           L" e where " + markMembershipSql(owner_.mainTable(), L"e", names.reclassifiedEvent) +
                           L" > 0.01 order by 1";
  std::vector<std::int32_t> ids;
  const std::unique_ptr<ado::RowCursor> rows = connection_->backend().execute(sql, {}, nullptr);
  std::vector<Variant> row;
  while (rows && rows->next(row)) ids.push_back(toInt32(row.at(0)));
  return ids;
}

bool ClusterClassificationResults::impl::sortBy(const std::wstring& column, bool descending) {
  const std::wstring* found = nullptr;
  for (const std::wstring& name : tableFields_)
    if (ado::equalsAsciiNoCase(name, column)) found = &name;
  // The table's own spelling is quoted, so no name from outside reaches the statement.
  if (found == nullptr || found->find(L']') != std::wstring::npos) return false;
  const std::wstring name = *found;
  const ResultsDatabaseUse sorting = use();
  try {
    connection_->execute(L"create index " + bracketed(L"clfidx_" + name) + L" on " + bracketed(owner_.mainTable()) +
                         L" (" + bracketed(name) + L")");
  } catch (const ComError&) {
    // The index exists from an earlier sort, or cannot be made: sorting works without it.
  }
  loadIds(bracketed(name) + (descending ? L" desc" : L""));
  return true;
}

std::pair<float, int> ClusterClassificationResults::impl::currentResult() {
  const std::optional<float> m = membership();
  if (!m) return {0.0f, 0};
  return {*m, severityLevel(*m, thresholds())};
}

std::pair<bool, bool> ClusterClassificationResults::impl::moveToEvent(bool forward, bool stay) {
  if (follower_) follower_(dialogRow_, false);
  if (!stay) {
    const std::int32_t next = dialogRow_ + (forward ? 1 : -1);
    if (next >= 0 && static_cast<std::size_t>(next) < ids_.size()) dialogRow_ = next;
  }
  moveTo(dialogRow_);
  if (follower_) follower_(dialogRow_, true);
  return {dialogRow_ > 0, static_cast<std::size_t>(dialogRow_) + 1 < ids_.size()};
}

void ClusterClassificationResults::impl::chartPoint(double& x, double& y, double& z, int& level) {
  x = asDouble(field(rc::kChartX));
  y = asDouble(field(rc::kChartY));
  z = asDouble(field(rc::kChartZ));
  level = currentResult().second;
}

void ClusterClassificationResults::impl::polarPoint(double& x, double& y, double& z, int& level) {
  x = asDouble(field(rc::kPolarX));
  y = asDouble(field(rc::kPolarY));
  z = asDouble(field(rc::kPolarZ));
  level = currentResult().second;
}

void ClusterClassificationResults::impl::eventImpacts(double& membershipOut, int& level, std::vector<float>& impacts,
                                                      int count) {
  impacts.assign(static_cast<std::size_t>(std::max(count, 0)), 0.0f);
  parseNumberList(field(rc::kImpacts), impacts.data(), impacts.size());
  const std::optional<float> m = membership();
  membershipOut = m ? static_cast<double>(*m) : 0.0;
  level = currentResult().second;
}

void ClusterClassificationResults::impl::add(const EventAccessor& event, float membershipValue,
                                             const TopmostResult* verdict, const EventCoordinates& coordinates,
                                             const float* impacts) {
  ClassifiedEventCollection::add(event, membershipValue, verdict, coordinates, impacts);
  lastMembership_ = membershipValue;
  lastResult_ = verdict != nullptr ? *verdict : TopmostResult{};
}

}  // namespace orvane
