// Reading a classified event back from the results tables, its verdict texts and the results
// of the agents that classified it.
#include <algorithm>

#include "analysis/engine/event_accessor.h"
#include "analysis/engine/precedent_set.h"
#include "analysis/filter/event_rule.h"
#include "analysis/engine/raw_column_set.h"
#include "analysis/runs/cluster_classification.h"
#include "analysis/runs/cluster_explanation.h"
#include "analysis/runs/cluster_results_object.h"
#include "analysis/store/concrete_model.h"
#include "analysis/store/family_config.h"
#include "analysis/store/model_tree.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "platform/ado/connection_string.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/locale.h"

namespace orvane {

namespace rc = resultColumns;

namespace {

std::wstring bracketed(const std::wstring& name) { return L"[" + name + L"]"; }

// The agent number of events a sequence analysis wrote row by row into the "_Seq" table.
constexpr std::int32_t kSequenceAgent = 8;
constexpr wchar_t kWithoutGlobalSequenceAnalysis[] = L"Without Global Sequence Analysis";

std::wstring textOf(const Variant& value) { return value.isEmptyOrNull() ? std::wstring() : toText(value); }

}  // namespace

void ClusterClassificationResults::impl::buildRawColumns() {
  if (rawColumns_) return;
  // The raw columns are the fields between the leading three and the verdict.
  std::vector<std::wstring> names;
  std::vector<FieldType> types;
  const ResultsDatabaseUse reading = use();
  const ComPtr<ado::Recordset> layout =
      connection_->execute(L"select * from " + bracketed(owner_.mainTable()) + L" where 0=1");
  if (layout) {
    const std::vector<ado::ColumnInfo>& columns = layout->columns();
    for (std::size_t i = 3; i < columns.size(); ++i) {
      if (ado::equalsAsciiNoCase(columns[i].name, rc::kTopmostVariety)) break;
      if (ado::equalsAsciiNoCase(columns[i].name, rc::kMembership) || owner_.columns().hasColumn(columns[i].name))
        continue;
      names.push_back(columns[i].name);
      types.emplace_back(columns[i].type, columns[i].definedSize, columns[i].precision, columns[i].scale, true);
    }
  }
  rawColumns_ = std::make_unique<RawColumnSet>(names, types);
}

bool ClusterClassificationResults::impl::isSequenceToComplete() const {
  if (!owner_.singleEvent()) return true;
  const Variant agent = field(rc::kClassifiedByAgent);
  if ((agent.isEmptyOrNull() ? 1 : toInt32(agent)) != kSequenceAgent) return false;
  const Variant length = field(rc::kSequenceLength);
  return length.isEmptyOrNull() || toInt32(length) > 0;
}

void ClusterClassificationResults::impl::eventValues(CompiledEvent& event, std::vector<Variant>& columnValues,
                                                     std::vector<Variant>& rawValues) {
  columnValues.clear();
  rawValues.clear();
  buildRawColumns();
  const ModelColumns& columns = owner_.columns();
  const auto width = static_cast<std::int32_t>(columns.size());
  CompiledEvent read(width, rawColumns_->size());
  auto readRow = [&](const ado::Recordset& row) {
    EventRow values(width, rawColumns_->size());
    std::vector<float> compiled(static_cast<std::size_t>(width), 0.0f);
    const std::int32_t tokenized = row.fields().indexOf(rc::kTokenizedData);
    const std::int32_t compiledAt = row.fields().indexOf(rc::kCompiledData);
    if (tokenized >= 0) parseNumberList(row.value(tokenized), values.values.data(), values.values.size());
    if (compiledAt >= 0) parseNumberList(row.value(compiledAt), compiled.data(), compiled.size());
    for (std::int32_t j = 0; j < rawColumns_->size(); ++j) {
      const std::int32_t at = row.fields().indexOf(rawColumns_->column(j).name);
      const Variant value = at < 0 ? Variant::null() : row.value(at);
      values.rawValues[static_cast<std::size_t>(j)] = rawColumns_->encodeValue(j, value);
      rawValues.push_back(value);
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::int32_t at = row.fields().indexOf(columns[c].name);
      const Variant literal = at < 0 ? Variant::null() : row.value(at);
      // The number list keeps six digits; the column keeps the number the event was compiled
      // from, and only that finds the precedent a mark made of it.
      if (!columns[c].isDiscrete() && !literal.isEmptyOrNull()) values.values[c] = numericModelValue(literal);
      columnValues.push_back(literal);
    }
    read.appendRow(values, compiled.data());
  };
  if (current_) {
    readRow(*current_);
    if (isSequenceToComplete()) {
      const ResultsDatabaseUse reading = use();
      const std::wstring sql = L"select * from " + bracketed(owner_.mainTable() + rc::kSeqSuffix) + L" where " +
                               rc::kEventId + L"=? order by " + rc::kIndexInSequence;
      for (ComPtr<ado::Recordset> rows = connection_->execute(sql, {field(rc::kEventId)}, nullptr);
           rows && !rows->eof(); rows->moveNext())
        readRow(*rows);
    }
    // The discrete cells are the places of their values in the model's dictionaries as they are
    // now: a mark grows them by the values the model never saw, at places the event's run may
    // have given other unseen values, and only these places find the precedent made of it.
    const std::vector<float> values = discreteIndexedValues(read, columnValues, statistics_);
    for (std::int32_t r = 0; r < read.rowCount(); ++r)
      std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(r) * width, width, read.values(r));
  }
  event.swap(read);
}

std::wstring ClusterClassificationResults::impl::eventKindText(const TopmostResult& result, int entries) {
  if (result.precedent != nullptr) return names.reclassifiedEvent;
  if (result.rule != nullptr) return result.rule->name;
  const Variant variety = field(rc::kTopmostVariety);
  if (!variety.isEmptyOrNull()) return shownVerdict(toText(variety));
  const Variant summary = field(rc::kTopmostSummary);
  if (!summary.isEmptyOrNull()) {
    const std::wstring text = toText(summary);
    if (!text.empty() && !ado::equalsAsciiNoCase(text, names.impossibleToEstimate)) return text;
  }
  if (result.entries.empty()) return names.impossibleToEstimate;
  return result.summaryText(entries, owner_.singleEvent(), L", ");
}

void ClusterClassificationResults::impl::resultEntries(std::vector<ResultEntry>& entries) {
  entries.clear();
  if (!current_) return;
  // The dialog opens on the first entry, which is the verdict that decided the row: an
  // analyst's mark or a rule (a classification gives the row the store's agent code 4 or 2; a
  // mark made since only the variety "Reclassified Event") decides through the model's own row;
  // otherwise the lowest membership decides, and of the findings that share it the one the
  // results rank by, the one with the most events, then the one found first.
  const std::wstring aspects = bracketed(owner_.mainTable() + rc::kAspectsSuffix);
  const std::wstring agent = rc::kClassifiedByAgent, summary = rc::kTopmostSummary, id = rc::kEventId;
  const Variant decidedBy = field(rc::kClassifiedByAgent);
  const Variant variety = field(rc::kTopmostVariety);
  const bool marked = (!variety.isEmptyOrNull() && toText(variety) == names.reclassifiedEvent) ||
                      (!decidedBy.isEmptyOrNull() && (toInt32(decidedBy) == 2 || toInt32(decidedBy) == 4));
  // One pass over the aspects a finding: its events, then its first event, as one key (event ids
  // stay below 2^32). The model's own row is no finding and is not counted.
  const std::wstring findingRank = L"case when a." + agent + L" = '' then 0 else (select count(*) * 4294967296 - min(b." +
                                   id + L") from " + aspects + L" b where b." + agent + L" = a." + agent + L" and b." +
                                   summary + L" = a." + summary + L") end";
  const std::wstring sql = L"select a.* from " + aspects + L" a where a." + id + L"=? order by " +
                           (marked ? L"a." + agent + L" <> '', " : L"") + L"a." + rc::kMembership + L", " + findingRank +
                           L" desc";
  // The entries are read first: explaining the model's own result classifies again, and that
  // must not run while the aspects are being read.
  std::vector<ResultEntry> read;
  {
    const ResultsDatabaseUse reading = use();
    for (ComPtr<ado::Recordset> rows = connection_->execute(sql, {field(rc::kEventId)}, nullptr);
         rows && !rows->eof(); rows->moveNext()) {
      ResultEntry entry;
      entry.agentName = textOf(rows->value(rc::kClassifiedByAgent));
      const Variant m = rows->value(rc::kMembership);
      entry.membership = m.isEmptyOrNull() ? -1.0f : static_cast<float>(toDouble(m, kLocaleEnglishUS));
      entry.level = severityLevel(entry.membership, thresholds());
      entry.verdictText = textOf(rows->value(rc::kTopmostSummary));
      entry.modelsOwnResult = entry.agentName.empty();
      read.push_back(std::move(entry));
    }
  }
  for (ResultEntry& entry : read) {
    if (entry.modelsOwnResult) {
      entry.agentName = kWithoutGlobalSequenceAnalysis;
      CompiledEvent event;
      TopmostResult result;
      bool typical = false;
      const std::unique_ptr<EventAccessor> explained = explainCurrent(event, result, typical);
      const Variant variety = field(rc::kTopmostVariety);
      if (result.precedent != nullptr) {
        entry.verdictText = names.reclassifiedEvent;
      } else if (result.rule != nullptr) {
        entry.verdictText = result.rule->name;
      } else if (!variety.isEmptyOrNull()) {
        entry.verdictText = toText(variety);
      } else if (entry.membership < thresholds()[2]) {
        entry.verdictText = result.summaryText(3, owner_.singleEvent(), L", ");
      } else {
        entry.verdictText = names.typicalEvent;
      }
    }
    entries.push_back(std::move(entry));
  }
}

ClusterExplanation& ClusterClassificationResults::impl::explanation() {
  if (explanation_) return *explanation_;
  buildRawColumns();
  ClassificationSettings settings;
  if (ModelFamily* family = owner_.model().family())
    family->configuration().loadClassificationSettings(settings, owner_.report(), &owner_.model());
  const bool forwardDifferences = classificationTopmostSettings(settings.topmostMode).substituteIntoBasis;
  explanation_ = std::make_unique<ClusterExplanation>(serializer_, precedents_, *rawColumns_, forwardDifferences);
  return *explanation_;
}

std::unique_ptr<EventAccessor> ClusterClassificationResults::impl::explainEvent(const CompiledEvent& event,
                                                                              const std::vector<Variant>& columnValues,
                                                                              TopmostResult& result, bool& typical) {
  result = TopmostResult{};
  ClusterExplanation& set = explanation();
  const CompiledEvent* compared = &event;
  const ModelStatistics* statistics = &statistics_;
  if (set.trained()) {
    lastResult_ = TopmostResult{};
    set.classify(event, columnValues, *this);
    result = lastResult_;
    if (result.closestBasisEvent != nullptr) {
      compared = result.closestBasisEvent;
      statistics = &set.trainedCluster().statistics;
    }
  }
  const Variant agent = field(rc::kClassifiedByAgent);
  typical = agent.isEmptyOrNull() || toInt32(agent) != kSequenceAgent ? thresholds()[2] <= currentResult().first
                                                                      : true;
  return std::make_unique<EventAccessor>(*compared, *statistics, rawColumns_.get());
}

std::unique_ptr<EventAccessor> ClusterClassificationResults::impl::explainCurrent(CompiledEvent& event,
                                                                                TopmostResult& result, bool& typical) {
  std::vector<Variant> columnValues;
  std::vector<Variant> rawValues;
  eventValues(event, columnValues, rawValues);
  return explainEvent(event, columnValues, result, typical);
}

void ClusterClassificationResults::impl::basisEventPoints(std::vector<const CompiledEvent*>& basisEvents,
                                                          std::vector<BasisEventCoordinates>& coordinates,
                                                          std::vector<int>& levels) {
  basisEvents.clear();
  coordinates.clear();
  levels.clear();
  ClusterExplanation& set = explanation();
  if (!set.trained()) return;
  // The points are collected as the basis events are classified, in their order.
  struct Points final : ClassifiedEventCollection {
    explicit Points(const StandardTopmostNames& names_p) : ClassifiedEventCollection(names_p) {}
    void add(const EventAccessor& event, float membership, const TopmostResult* verdict,
             const EventCoordinates& at, const float* impacts) override {
      ClassifiedEventCollection::add(event, membership, verdict, at, impacts);
      BasisEventCoordinates point;
      point.chart[0] = at.chartX, point.chart[1] = at.chartY, point.chart[2] = at.chartZ;
      point.polar[0] = at.polarX, point.polar[1] = at.polarY, point.polar[2] = at.polarZ;
      point.membership = membership;
      points.push_back(point);
    }
    std::vector<BasisEventCoordinates> points;
  } points(names);
  set.classifyBasisEvents(points);
  for (const CompiledEvent& basis : set.trainedCluster().basis) basisEvents.push_back(&basis);
  coordinates = std::move(points.points);
  for (const BasisEventCoordinates& point : coordinates)
    levels.push_back(severityLevel(static_cast<float>(point.membership), thresholds()));
}

}  // namespace orvane
