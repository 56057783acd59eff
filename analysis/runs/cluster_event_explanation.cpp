// Reading a classified event back from the results tables, its verdict texts and the results
// of the agents that classified it.
#include <cwchar>

#include "analysis/engine/event_accessor.h"
#include "analysis/filter/event_rule.h"
#include "analysis/engine/raw_column_set.h"
#include "analysis/runs/cluster_results_object.h"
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

// The numbers of a stored number list, one per model column; missing ones stay 0.
void parseNumbers(const Variant& text, float* out, std::size_t count) {
  if (text.isEmptyOrNull()) return;
  const std::wstring numbers = toText(text, kLocaleEnglishUS);
  const wchar_t* at = numbers.c_str();
  for (std::size_t i = 0; i < count; ++i) {
    wchar_t* end = nullptr;
    const float value = std::wcstof(at, &end);
    if (end == at) return;
    out[i] = value;
    at = end;
  }
}

std::wstring textOf(const Variant& value) { return value.isEmptyOrNull() ? std::wstring() : toText(value); }

}  // namespace

void ClusterClassificationResults::impl::buildRawColumns() {
  if (rawColumns_) return;
  // The raw columns are the fields between the leading three and the verdict.
  std::vector<std::wstring> names;
  std::vector<FieldType> types;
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
    if (tokenized >= 0) parseNumbers(row.value(tokenized), values.values.data(), values.values.size());
    if (compiledAt >= 0) parseNumbers(row.value(compiledAt), compiled.data(), compiled.size());
    for (std::int32_t j = 0; j < rawColumns_->size(); ++j) {
      const std::int32_t at = row.fields().indexOf(rawColumns_->column(j).name);
      const Variant value = at < 0 ? Variant::null() : row.value(at);
      values.rawValues[static_cast<std::size_t>(j)] = rawColumns_->encodeValue(j, value);
      rawValues.push_back(value);
    }
    for (const ColumnDefinition& column : columns) {
      const std::int32_t at = row.fields().indexOf(column.name);
      columnValues.push_back(at < 0 ? Variant::null() : row.value(at));
    }
    read.appendRow(values, compiled.data());
  };
  if (current_) {
    readRow(*current_);
    if (isSequenceToComplete()) {
      const std::wstring sql = L"select * from " + bracketed(owner_.mainTable() + rc::kSeqSuffix) + L" where " +
                               rc::kEventId + L"=? order by " + rc::kIndexInSequence;
      for (ComPtr<ado::Recordset> rows = connection_->execute(sql, {field(rc::kEventId)}, nullptr);
           rows && !rows->eof(); rows->moveNext())
        readRow(*rows);
    }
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
  const std::wstring sql = L"select * from " + bracketed(owner_.mainTable() + rc::kAspectsSuffix) + L" where " +
                           rc::kEventId + L"=? order by " + rc::kMembership;
  // The entries are read first: explaining the model's own result classifies again, and that
  // must not run while the aspects are being read.
  std::vector<ResultEntry> read;
  for (ComPtr<ado::Recordset> rows = connection_->execute(sql, {field(rc::kEventId)}, nullptr); rows && !rows->eof();
       rows->moveNext()) {
    ResultEntry entry;
    entry.agentName = textOf(rows->value(rc::kClassifiedByAgent));
    const Variant m = rows->value(rc::kMembership);
    entry.membership = m.isEmptyOrNull() ? -1.0f : static_cast<float>(toDouble(m, kLocaleEnglishUS));
    entry.level = severityLevel(entry.membership, thresholds());
    entry.verdictText = textOf(rows->value(rc::kTopmostSummary));
    entry.modelsOwnResult = entry.agentName.empty();
    read.push_back(std::move(entry));
  }
  for (ResultEntry& entry : read) {
    if (entry.modelsOwnResult) {
      entry.agentName = kWithoutGlobalSequenceAnalysis;
      CompiledEvent event;
      std::vector<Variant> columnValues;
      std::vector<Variant> rawValues;
      eventValues(event, columnValues, rawValues);
      TopmostResult result;
      bool typical = false;
      const std::unique_ptr<EventAccessor> explained = explainEvent(event, columnValues, result, typical);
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

std::unique_ptr<EventAccessor> ClusterClassificationResults::impl::explainEvent(const CompiledEvent& event,
                                                                              const std::vector<Variant>&,
                                                                              TopmostResult& result, bool& typical) {
  result = TopmostResult{};
  const Variant agent = field(rc::kClassifiedByAgent);
  typical = agent.isEmptyOrNull() || toInt32(agent) != kSequenceAgent ? thresholds()[2] <= currentResult().first
                                                                      : true;
  return std::make_unique<EventAccessor>(event, statistics_, rawColumns_.get());
}

void ClusterClassificationResults::impl::basisEventPoints(std::vector<const CompiledEvent*>& basisEvents,
                                                          std::vector<BasisEventCoordinates>& coordinates,
                                                          std::vector<int>& levels) {
  basisEvents.clear();
  coordinates.clear();
  levels.clear();
}

}  // namespace orvane
