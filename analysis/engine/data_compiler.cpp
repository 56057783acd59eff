/*
 * Turns source rows into compiled events in one of three modes: single rows, sorted sequences or
 * grouped sequences. operator() picks the mode, runs it and turns a stop request into empty
 * counts. When training it then finalises the statistics it gathered, and in every case it
 * computes the compiled values of the events. readRow is where each row is read: it codes discrete
 * values through the dictionaries and accumulates the continuous sums. In grouped mode, sequences
 * still open when a batch ends move into carried_ and resume as events of the next call;
 * compactDictionaries then trims the dictionaries to the values those sequences use.
 */
#include "analysis/engine/data_compiler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "analysis/base/diagnostic_log.h"
#include "analysis/base/notificator.h"
#include "analysis/base/variant_utilities.h"
#include "analysis/base/win32_result.h"
#include "analysis/datasource/data_source.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"

namespace orvane {

namespace {

// A continuous value outside the float range (or not a number) would make every kernel value of
// its event NaN and, through the column's statistics, every distance of the model; it is refused
// like a value that cannot be converted at all.
[[noreturn]] void refuseOutsideFloatRange(const Variant& value) {
  // The message shows the value as text; if even that conversion throws a ComError, the variant's
  // type name is shown instead.
  std::wstring text;
  try {
    text = variantToWString(value);
  } catch (const ComError&) {
    text = variantTypeName(value.vt());
  }
  raiseComError(DISP_E_OVERFLOW, kConversionErrorSource,
                L"Conversion of value\n" + text + L"\nto type Float failed.");
}

// Saturates rather than wraps: a row count of 3,000,000,000 becomes 2,147,483,647 instead of a
// negative number.
std::int32_t clampToInt32(std::int64_t n) {
  return n > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                       : static_cast<std::int32_t>(n);
}

}  // namespace

// The pointers borrow columns and statistics. knownIndices_ gets one cache per model column, which
// is why the two sizes must match.
DataCompiler::DataCompiler(const ModelColumns& columns, ModelStatistics& statistics,
                           const EventSampler& sampler, const SequenceSettings& settings,
                           const INotificator* cancel)
    : columns_(&columns),
      statistics_(&statistics),
      sampler_(sampler),
      settings_(settings),
      cancel_(cancel) {
  if (statistics.size() != columns.size()) {
    throw std::invalid_argument("Statistics do not match the model columns");
  }
  knownIndices_.resize(columns.size());
}

// indexOf supplies each position, and fieldValue falls back to lookup by name when a position is
// -1. timeField_ always has exactly one entry: -1 when no time column is configured.
void DataCompiler::setSourceColumns(const FieldDescriptors& fields) {
  sourceColumns_ = RawColumnSet(fields, *columns_);
  modelFields_.clear();
  for (const ColumnDefinition& c : *columns_) modelFields_.push_back(fields.indexOf(c.name));
  rawFields_.clear();
  for (std::int32_t j = 0; j < sourceColumns_.size(); ++j) rawFields_.push_back(fields.indexOf(sourceColumns_.column(j).name));
  groupFields_.clear();
  for (const std::wstring& name : settings_.groupingColumns) groupFields_.push_back(fields.indexOf(name));
  timeField_.assign(1, settings_.timeColumnName.empty() ? -1 : fields.indexOf(settings_.timeColumnName));
}

// A negative position and an index past the end of positions both read by name.
Variant DataCompiler::fieldValue(DataSource& source, const std::vector<std::int32_t>& positions, std::size_t k,
                                 const std::wstring& name) {
  const std::int32_t at = fieldPosition(positions, k);
  return at >= 0 ? source.getValueAt(at) : source.getValue(name);
}

// The per-column cache is checked first, so a value repeated in many rows looks up the dictionary
// once. An unknown value is added with count -1, and that new index is cached as well.
std::int32_t DataCompiler::classificationIndex(std::size_t c, const Variant& value) {
  ExactValueCodes& known = knownIndices_[c];
  if (const std::optional<std::int32_t> index = known.find(value)) return *index;
  ColumnStatistics& stats = (*statistics_)[c];
  const auto found = stats.dictionary.find(value);
  const std::int32_t index = found != stats.dictionary.end() ? found->second.index : stats.addUnseenValue(value, -1);
  known.remember(value, index);
  return index;
}

bool DataCompiler::aborted() const {
  return isAborted(cancel_);
}

void DataCompiler::checkStop() const {
  if (aborted()) throw StopRequested{};
}

// Training adds each discrete value to the dictionary. Classifying looks its index up or adds it.
// Only continuous values that are present enter sum and sumOfSquares. A missing one is stored as 0
// and left out of the sums, and the product is taken in double precision to limit rounding. Raw
// columns are encoded after the model columns, and rowsRead_ counts every row read.
void DataCompiler::readRow(DataSource& source, EventRow& row, bool gatherStatistics) {
  const std::size_t width = columns_->size();
  for (std::size_t c = 0; c < width; ++c) {
    checkStop();
    const ColumnDefinition& definition = (*columns_)[c];
    ColumnStatistics& stats = (*statistics_)[c];
    Variant v = fieldValue(source, modelFields_, c, definition.name);
    if (definition.isDiscrete()) {
      const std::int32_t index = gatherStatistics ? stats.dictionary.add(v) : classificationIndex(c, v);
      row.values[c] = indexAsValue(index);
    } else if (const std::optional<float> x = continuousValue(v)) {
      row.values[c] = *x;
      if (gatherStatistics) {
        stats.sum += *x;
        stats.sumOfSquares += static_cast<double>(*x) * *x;
      }
    } else {
      row.values[c] = 0.0f;
    }
  }
  for (std::int32_t j = 0; j < sourceColumns_.size(); ++j) {
    const auto k = static_cast<std::size_t>(j);
    row.rawValues[k] = sourceColumns_.encodeValue(j, fieldValue(source, rawFields_, k, sourceColumns_.column(j).name));
  }
  ++rowsRead_;
}

// An empty or null value, even behind a reference, counts as missing. binaryDouble is tried first;
// only a value it cannot handle goes through a VT_R8 conversion.
std::optional<float> DataCompiler::continuousValue(const Variant& value) {
  if (value.deref().isEmptyOrNull()) return std::nullopt;
  std::optional<double> number = binaryDouble(value);
  if (!number) {
    Variant converted(value);
    changeVariantType(converted, VT_R8, false);
    number = converted.r8();
  }
  return continuousNumber(*number);
}

// The check is made on the float, not on the double. For example, 1e39 fits a double but becomes
// +inf as a float, so it is refused; NaN fails isfinite too.
float DataCompiler::continuousNumber(double number) {
  const float x = static_cast<float>(number);
  if (!std::isfinite(x)) refuseOutsideFloatRange(Variant(number));
  return x;
}

void DataCompiler::readState(DataSource& source, GroupingState& state) {
  const std::vector<std::wstring>& names = settings_.groupingColumns;
  std::vector<Variant> values;
  values.reserve(names.size());
  for (std::size_t k = 0; k < names.size(); ++k) values.push_back(fieldValue(source, groupFields_, k, names[k]));
  state.values.swap(values);
  state.time = settings_.timeColumnName.empty()
                   ? DateTime()
                   : DateTime(fieldValue(source, timeField_, 0, settings_.timeColumnName));
}

void DataCompiler::removeGroup(GroupMap::iterator group) {
  groupOrder_.erase(group->second.order);
  groups_.erase(group);
}

// s0 holds the size of the list before the call, so that when classifying only the events added by
// this call get compiled.
CompilationCounts DataCompiler::operator()(DataSource& source, std::int32_t maxEvents,
                                           CompiledEventList& events, bool gatherStatistics) {
  debugLog(L"DataCompiler::operator() enter\n");
  const std::size_t s0 = events.size();
  // No limit is modelled as the int32 maximum.
  const std::int64_t limit =
      maxEvents < 0 ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int64_t>(maxEvents);
  rowsRead_ = 0;

  CompilationCounts counts;
  try {
    if (settings_.isTrivial) {
      counts = compileSingleRows(source, limit, events, gatherStatistics);
    } else if (settings_.useDataSorting) {
      counts = compileSortedSequences(source, limit, events, gatherStatistics);
    } else {
      counts = compileGroupedSequences(source, limit, events, gatherStatistics);
    }
  } catch (const StopRequested&) {
    // A stopped call returns before the source is closed and before any statistics are finalised.
    return {};
  }

  debugLog(L"Sequences have been drafted.\n");
  if (closesSource) {
    source.close();
    debugLog(L"Data source closed\n");
  }
  if (gatherStatistics) {
    debugLog(L"Starting to finalize statistics.\n");
    statistics_->longestSequence = counts.longestSequence;
    // The divisor is the column count times the longest sequence. For example, 4 columns and a
    // longest sequence of 3 rows give D = 12.
    if (rowsRead_ > 0 && !columns_->empty()) {
      const float D = static_cast<float>(columns_->size()) *
                      static_cast<float>(counts.longestSequence);
      if (!finalizeStatistics(clampToInt32(rowsRead_), D)) return {};
    }
  }
  debugLog(L"Preparing to compile aggregates\n");
  // Training compiles the whole list, since the statistics the compiled values depend on have just
  // changed. The min is needed because carryOpenSequences drops emptied events, so the list can
  // end up shorter than s0.
  const std::size_t from = gatherStatistics ? 0 : std::min(s0, events.size());
  if (!compileEvents(events.begin() + static_cast<std::ptrdiff_t>(from), events.end())) return {};
  debugLog(L"DataCompiler::operator() leave\n");
  return counts;
}

// Counts start with a longest sequence of 1, since each event is one row. Rows the sampler rejects
// are skipped without being read, but they still advance rowNumber_.
CompilationCounts DataCompiler::compileSingleRows(DataSource& source, std::int64_t maxEvents,
                                                  CompiledEventList& events, bool gather) {
  const std::int32_t width = static_cast<std::int32_t>(columns_->size());
  const std::int32_t rawWidth = sourceColumns_.size();
  if (!gather && rowCoding_ != nullptr) return compileSingleRowsOnThreads(source, maxEvents, events);
  CompilationCounts counts{0, 1};
  EventRow row(width, rawWidth);  // every value is read anew for each row
  while (counts.eventCount < maxEvents && !source.atEof()) {
    checkStop();
    if (sampler_.accept()) {
      readRow(source, row, gather);
      events.addEvent(width, rawWidth).appendRow(row, nullptr);
      ++counts.eventCount;
    }
    source.moveNext(false);
    ++rowNumber_;
  }
  return counts;
}

// The rows arrive ordered by group and time, so a sequence that has been closed can never resume.
// After maxEvents closes, no new sequences start, but the ones still open keep taking rows.
CompilationCounts DataCompiler::compileSortedSequences(DataSource& source, std::int64_t maxEvents,
                                                       CompiledEventList& events, bool gather) {
  const std::int32_t width = static_cast<std::int32_t>(columns_->size());
  const std::int32_t rawWidth = sourceColumns_.size();
  struct SortedSequence {
    OpenSequence sequence;
    GroupingState group;
  };
  std::list<SortedSequence> open;
  std::int64_t closed = 0;
  CompilationCounts counts{0, 1};
  GroupingState state;
  while (!source.atEof()) {
    checkStop();
    readState(source, state);
    const bool started = closed < maxEvents && sampler_.accept();
    // An open sequence closes when the row belongs to another group or when the time gap from its
    // last row is too large; every closure counts toward maxEvents.
    for (auto it = open.begin(); it != open.end();) {
      checkStop();
      if (!sameGroup(it->group, state) ||
          !settings_.timeGapAllowed(it->sequence.lastTime, state.time)) {
        it = open.erase(it);
        ++closed;
      } else {
        ++it;
      }
    }
    // The loop leaves before moveNext, so the current row is not consumed once the limit has been
    // reached and every sequence is closed.
    if (closed >= maxEvents && open.empty()) break;
    // A row is read only if it starts a sequence or extends one. The open sequences take it first,
    // so a sequence started by this row does not get it twice.
    if (started || !open.empty()) {
      EventRow row(width, rawWidth);
      readRow(source, row, gather);
      for (auto it = open.begin(); it != open.end();) {
        checkStop();
        CompiledEvent& event = *it->sequence.event;
        event.appendRow(row, nullptr);
        it->sequence.lastTime = state.time;
        counts.longestSequence = std::max(counts.longestSequence, event.rowCount());
        if (event.rowCount() >= settings_.maxLength) {
          it = open.erase(it);
          ++closed;
        } else {
          ++it;
        }
      }
      if (started) {
        CompiledEvent& event = events.addEvent(width, rawWidth);
        event.appendRow(row, nullptr);
        open.push_back({OpenSequence{&event, state.time, rowNumber_}, state});
        ++counts.eventCount;
      }
    }
    source.moveNext(false);
    ++rowNumber_;
  }
  return counts;
}

// The loop stops when maxEvents sequences have closed. Sequences started are not what it counts. A
// row whose group is unknown and which does not start a sequence gets end() from groupOfRow and is
// skipped without being read.
CompilationCounts DataCompiler::compileGroupedSequences(DataSource& source, std::int64_t maxEvents,
                                                        CompiledEventList& events, bool gather) {
  const std::int32_t width = static_cast<std::int32_t>(columns_->size());
  const std::int32_t rawWidth = sourceColumns_.size();
  const std::int64_t firstRowOfCall = rowNumber_;
  resumeCarriedSequences(events);

  std::int64_t closed = 0;
  CompilationCounts counts{0, 1};
  GroupingState state;
  while (!source.atEof() && closed < maxEvents) {
    checkStop();
    readState(source, state);
    const bool started = sampler_.accept();
    const GroupMap::iterator group = groupOfRow(state, started);
    if (group != groups_.end()) {
      EventRow row(width, rawWidth);
      readRow(source, row, gather);
      std::list<OpenSequence>& open = group->second.open;
      closed += extendOpenSequences(open, row, state, counts);
      if (started) {
        CompiledEvent& event = events.addEvent(width, rawWidth);
        event.appendRow(row, nullptr);
        open.push_back(OpenSequence{&event, state.time, rowNumber_});
        ++counts.eventCount;
      } else if (open.empty()) {
        removeGroup(group);
      }
    }
    source.moveNext(false);
    ++rowNumber_;
  }

  // At the end of the source, or when the compiler closes it, all groups are forgotten. Their open
  // sequences remain in the list as finished events.
  if (closesSource || source.atEof()) {
    groups_.clear();
    groupOrder_.clear();
    return counts;
  }
  // In batch mode the count reported is the size of the list after the carried events have been
  // taken out, not the number started.
  carryOpenSequences(events, firstRowOfCall);
  counts.eventCount = static_cast<std::int64_t>(events.size());
  return counts;
}

// swap moves the rows held in a carried_ slot into a new event of this list. Re-pointing the
// OpenSequence lets the sequence keep growing there, and the emptied slots are then cleared.
void DataCompiler::resumeCarriedSequences(CompiledEventList& events) {
  // Sequences carried from the previous batch continue as new events of this one.
  const std::int32_t width = static_cast<std::int32_t>(columns_->size());
  const std::int32_t rawWidth = sourceColumns_.size();
  for (OpenSequence* sequence : carriedSequences_) {
    CompiledEvent& event = events.addEvent(width, rawWidth);
    event.swap(*sequence->event);
    sequence->event = &event;
  }
  carriedSequences_.clear();
  carried_.clear();
}

// Only a row that starts a sequence creates a group. The group's position in groupOrder_ is kept
// so that removeGroup can unlink it directly.
DataCompiler::GroupMap::iterator DataCompiler::groupOfRow(const GroupingState& state, bool started) {
  auto group = groups_.find(state.values);
  if (group == groups_.end() && started) {
    group = groups_.emplace(state.values, Group{}).first;
    groupOrder_.push_back(group);
    group->second.order = std::prev(groupOrder_.end());
    // The oldest group goes; its open sequences keep the rows they have.
    if (groupOrder_.size() > kMaxGroups) removeGroup(groupOrder_.front());
  }
  return group;
}

// A sequence takes the row only while both the row-spread and time-gap rules hold. Otherwise it
// closes without the row. A sequence that reaches maxLength closes right after taking the row.
std::int64_t DataCompiler::extendOpenSequences(std::list<OpenSequence>& open, const EventRow& row,
                                               const GroupingState& state, CompilationCounts& counts) {
  std::int64_t closed = 0;
  for (auto it = open.begin(); it != open.end();) {
    checkStop();
    if (settings_.rowSpreadAllowed(it->firstRow, rowNumber_) &&
        settings_.timeGapAllowed(it->lastTime, state.time)) {
      it->event->appendRow(row, nullptr);
      it->lastTime = state.time;
      counts.longestSequence = std::max(counts.longestSequence, it->event->rowCount());
      if (it->event->rowCount() >= settings_.maxLength) {
        it = open.erase(it);
        ++closed;
      } else {
        ++it;
      }
    } else {
      it = open.erase(it);
      ++closed;
    }
  }
  return closed;
}

// The pointers to OpenSequence nodes stay valid because std::list nodes do not move. Sequences
// that began before this call are erased from open but remain in the output. Each sequence
// therefore spans at most two batches.
void DataCompiler::carryOpenSequences(CompiledEventList& events, std::int64_t firstRowOfCall) {
  // A batch stopped at maxEvents: sequences started in this call continue in the next one;
  // older ones stay in this batch's output as they are.
  const std::int32_t width = static_cast<std::int32_t>(columns_->size());
  const std::int32_t rawWidth = sourceColumns_.size();
  for (auto group = groups_.begin(); group != groups_.end();) {
    std::list<OpenSequence>& open = group->second.open;
    for (auto it = open.begin(); it != open.end();) {
      if (it->firstRow >= firstRowOfCall) {
        CompiledEvent& slot = carried_.addEvent(width, rawWidth);
        slot.swap(*it->event);
        it->event = &slot;
        carriedSequences_.push_back(&*it);
        ++it;
      } else {
        it = open.erase(it);
      }
    }
    if (open.empty()) {
      groupOrder_.erase(group->second.order);
      group = groups_.erase(group);
    } else {
      ++group;
    }
  }
  // The carried events left empty slots behind.
  std::vector<std::size_t> kept;
  kept.reserve(events.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].rowCount() > 0) kept.push_back(i);
  }
  events.selectEvents(kept);
}

// The stop flag is checked before each event and each row. An event whose width differs from the
// model's column count throws.
bool DataCompiler::compileEvents(CompiledEventList::iterator first,
                                 CompiledEventList::iterator last) {
  const std::size_t width = columns_->size();
  for (auto event = first; event != last; ++event) {
    if (aborted()) return false;
    if (static_cast<std::size_t>(event->width()) != width) {
      throw std::invalid_argument("Event does not match the model columns");
    }
    for (std::int32_t r = 0; r < event->rowCount(); ++r) {
      if (aborted()) return false;
      const float* values = event->values(r);
      float* compiled = event->compiledValues(r);
      for (std::size_t c = 0; c < width; ++c) {
        const ColumnDefinition& definition = (*columns_)[c];
        // For example, p = 0.25 gives p(1-p) = 0.1875, which is then passed through
        // applyPowerDegree with the column's sigmaPower and divided into weightDivNStates2.
        // Smart-string and continuous columns copy the value unchanged.
        if (definition.isDiscrete() && !definition.useSmartStrings) {
          const ColumnStatistics& stats = (*statistics_)[c];
          const float p = stats.probability(static_cast<std::int32_t>(values[c]));
          if (p > 0.0f && p < 1.0f) {
            compiled[c] = stats.weightDivNStates2 /
                          applyPowerDegree(p * (1.0f - p), definition.sigmaPower);
          } else {
            compiled[c] = kCertainValueWeight;
          }
        } else {
          compiled[c] = values[c];
        }
      }
    }
  }
  return true;
}

bool DataCompiler::finalizeStatistics(std::int32_t rowsRead, float D) {
  return statistics_->finalize(rowsRead, D, cancel_);
}

// Every cached index is dropped first, because the renumbering below changes indices and the
// cached ones would point to the wrong values.
bool DataCompiler::compactDictionaries(ModelStatistics& current, const ModelStatistics& trained) {
  if (current.size() != trained.size() || current.size() != columns_->size()) {
    throw std::invalid_argument("Statistics do not match the model columns");
  }
  // Indices change below; the values met are looked up again.
  for (ExactValueCodes& known : knownIndices_) known.clear();
  if (carried_.empty()) {
    current = trained;
    return true;
  }
  for (std::size_t c = 0; c < columns_->size(); ++c) {
    if (aborted()) return false;
    const ColumnDefinition& definition = (*columns_)[c];
    if (!definition.isDiscrete()) continue;
    ColumnStatistics& stats = current[c];
    // m is the trained size. Indices at or above m are values that classification added, and a
    // column with none of them is skipped.
    const std::int32_t m = trained[c].dictionary.size();
    const std::int32_t size = stats.dictionary.size();
    if (size <= m) continue;

    std::set<std::int32_t> used;
    for (const CompiledEvent& event : carried_) {
      if (aborted()) return false;
      for (std::int32_t r = 0; r < event.rowCount(); ++r) {
        const std::int32_t index = static_cast<std::int32_t>(event.values(r)[c]);
        if (index >= m) used.insert(index);
      }
    }
    // Remove the unused runs from the top down so the positions below stay valid.
    std::int32_t to = size;
    // Runs of unused indices are erased from the top down. For example, with m = 3, size = 7 and
    // used = {5}, index 6 is erased first and then indices 3 and 4, leaving the trained values 0–2
    // followed by the old 5. The last step, at i = m-1, removes the run just above the trained
    // values.
    for (std::int32_t i = size - 1; i >= m - 1; --i) {
      if (i >= m && used.count(i) == 0) continue;
      const std::int32_t from = i + 1;
      if (from < to) {
        stats.dictionary.eraseRange(from, to);
        // Probabilities are trimmed only for plain discrete columns, and only when the vector
        // reaches to.
        if (!definition.useSmartStrings && stats.probabilities.size() >= static_cast<std::size_t>(to)) {
          stats.probabilities.erase(stats.probabilities.begin() + from,
                                    stats.probabilities.begin() + to);
        }
      }
      to = i;
    }
    // The used values keep their order and now follow the trained ones directly.
    std::map<std::int32_t, std::int32_t> renumber;
    std::int32_t next = m;
    // std::set iterates in ascending order, so the used values keep their relative order. In the
    // example above, 5 is renumbered to 3.
    for (std::int32_t index : used) renumber[index] = next++;
    for (CompiledEvent& event : carried_) {
      if (aborted()) return false;
      for (std::int32_t r = 0; r < event.rowCount(); ++r) {
        float& value = event.values(r)[c];
        auto found = renumber.find(static_cast<std::int32_t>(value));
        if (found != renumber.end()) value = static_cast<float>(found->second);
      }
    }
  }
  return true;
}

}  // namespace orvane
