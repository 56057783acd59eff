// DataCompiler: turns the rows of a DataSource into compiled events.
//
// It decides which rows form one event, which rows are sampled, gathers the column statistics
// while it reads (training) and computes the compiled values the kernels use. Three modes:
//   single rows        (settings.isTrivial) every sampled row is an event;
//   sorted sequences   (settings.useDataSorting) the source delivers rows ordered by group and
//                      time; a sequence closes when the group changes or the time rule fails;
//   grouped sequences  (neither) rows of any order; each group keeps its open sequences; at
//                      most 10000 live groups, the oldest dropped first.
// A sampled row starts a new event; in the sequence modes every row of a group with open
// sequences, sampled or not, is also appended to those sequences (a sequence of maxLength rows
// or more is closed), and a row that can neither start nor extend a sequence is not read.
// Events enter the output list when they start and grow in place.
//
// The training run uses one compiler for one call over the whole source (gatherStatistics
// true): the statistics are accumulated, finalised and every event compiled. The classifier
// keeps one compiler across batches (closesSource cleared): groups, carried sequences and row
// numbers persist between calls, and a sequence spans at most two batches.
//
// Stop requests: asked before each row, each open sequence and each event compiled; a stopped
// call returns {0, 0}, leaving the events added so far in the list and the statistics partly
// accumulated (the run discards them).
//
// Borrowed: columns, statistics, the notificator and the source must outlive the calls that
// use them. Thread rule: one thread at a time (the worker thread of a run); only the stop
// flag is read across threads. With a RowCodingPool (codeRowsOn), a call codes single rows on
// the pool's threads as well, and has finished with them when it returns.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/base/model_columns.h"
#include "analysis/engine/compiled_event.h"
#include "analysis/engine/event_sampler.h"
#include "analysis/engine/exact_value_codes.h"
#include "analysis/engine/model_statistics.h"
#include "analysis/engine/raw_column_set.h"
#include "analysis/engine/sequence_settings.h"

namespace orvane {

class DataSource;
class INotificator;
class KeptRows;
class RowCodingPool;
struct ReadRow;

// What a compilation produced: the events added (in batch mode, the events in the list) and
// the longest sequence met (at least 1). Both 0 when the call was stopped.
struct CompilationCounts {
  std::int64_t eventCount = 0;
  std::int32_t longestSequence = 0;
};

class DataCompiler {
 public:
  // The compiled value of a discrete value of probability 0 or 1: half the largest float.
  static constexpr float kCertainValueWeight = 1.7014117e38f;
  // Live groups kept in grouping mode.
  static constexpr std::size_t kMaxGroups = 10000;

  DataCompiler(const ModelColumns& columns, ModelStatistics& statistics,
               const EventSampler& sampler, const SequenceSettings& settings,
               const INotificator* cancel);
  DataCompiler(const DataCompiler&) = delete;
  DataCompiler& operator=(const DataCompiler&) = delete;

  // True after construction: a call reads the whole source, closes it and keeps no open
  // sequences. The classifier clears it to compile in batches.
  bool closesSource = true;

  // The raw columns become the fields that are not model columns. Call once, before the
  // first compilation, with the source's field descriptors: the model, raw, grouping and time
  // columns are then read from every row by their position in them, not looked up by name.
  void setSourceColumns(const FieldDescriptors& fields);
  const RawColumnSet& sourceColumns() const noexcept { return sourceColumns_; }

  // Single rows compiled without gathering statistics are then read on the calling thread and
  // coded on the pool's threads (see RowCodingPool), with the same results; null: all on the
  // calling thread. The pool's snapshot must be the statistics this compiler's were copied
  // from (or none, for statistics made fresh), and the pool must outlive the compilations.
  void codeRowsOn(RowCodingPool* pool) noexcept { rowCoding_ = pool; }

  // Appends the events of the source's rows to events. maxEvents < 0 means no limit.
  // gatherStatistics (training): statistics are accumulated while reading, finalised at the
  // end (divisor = model columns x longest sequence) and every event of the list compiled;
  // otherwise only the events added are compiled, and discrete values unknown to the
  // dictionaries are added with the count -1. Errors of the source, of conversions
  // (ComError) and of the dictionaries propagate; a continuous value whose float is not
  // finite (beyond the float range, or NaN) is a conversion error as well (ComError
  // DISP_E_OVERFLOW), since it would turn the kernel values of the model into NaN.
  CompilationCounts operator()(DataSource& source, std::int32_t maxEvents,
                               CompiledEventList& events, bool gatherStatistics);

  // Computes the compiled values of the events in [first, last): for a plain discrete column
  // weightDivNStates2 / applyPowerDegree(p(1-p), sigmaPower) where p is the value's
  // probability, kCertainValueWeight when p is 0 or 1; every other column a copy of the value.
  // Returns false when stopped (some events are then left without compiled values).
  bool compileEvents(CompiledEventList::iterator first, CompiledEventList::iterator last);

  // After a classification batch in grouping mode: forgets the values the batch added to
  // current's dictionaries except those that carried sequences still use (renumbered to
  // follow the trained values). Without carried sequences current becomes a copy of trained.
  // Returns false when stopped (dictionaries partly compacted).
  bool compactDictionaries(ModelStatistics& current, const ModelStatistics& trained);

  // Finalises the statistics (see ModelStatistics::finalize); false when stopped.
  bool finalizeStatistics(std::int32_t rowsRead, float D);

  std::int64_t rowNumber() const noexcept { return rowNumber_; }

 private:
  struct OpenSequence {
    CompiledEvent* event;
    DateTime lastTime;
    std::int64_t firstRow = 0;
  };
  struct Group;
  using GroupMap = std::map<std::vector<Variant>, Group, vector_comparer>;
  struct Group {
    std::list<OpenSequence> open;
    std::list<GroupMap::iterator>::iterator order;
  };

  // Thrown inside a compilation when the stop flag is raised; operator() turns it into {0, 0}.
  struct StopRequested {};
  void checkStop() const;

  // Reads the current row into row (StopRequested when stopped).
  void readRow(DataSource& source, EventRow& row, bool gatherStatistics);
  // The float of a continuous value, none for a missing one; refuses one outside the float range.
  static std::optional<float> continuousValue(const Variant& value);
  // The float of a continuous value that is this number; refuses one outside the float range.
  static float continuousNumber(double number);
  // The dictionary index of a value of discrete model column c when classifying (a value the
  // dictionary does not know is added with the count -1).
  std::int32_t classificationIndex(std::size_t c, const Variant& value);
  // The value of a named column of the current row: by its position among the source's
  // fields when setSourceColumns found it there, else by name.
  static Variant fieldValue(DataSource& source, const std::vector<std::int32_t>& positions, std::size_t k,
                            const std::wstring& name);
  // Entry k of positions; -1 beyond them.
  static std::int32_t fieldPosition(const std::vector<std::int32_t>& positions, std::size_t k) noexcept {
    return k < positions.size() ? positions[k] : -1;
  }
  void readState(DataSource& source, GroupingState& state);
  bool aborted() const;
  void removeGroup(GroupMap::iterator group);

  CompilationCounts compileSingleRows(DataSource& source, std::int64_t maxEvents,
                                      CompiledEventList& events, bool gather);
  // The same for classification, the rows coded on rowCoding_'s threads.
  CompilationCounts compileSingleRowsOnThreads(DataSource& source, std::int64_t maxEvents,
                                               CompiledEventList& events);
  // On the calling thread: the row's cells read from the source, numbers coded at once; false
  // (with the failure in the row) when reading or coding a cell threw.
  bool readCells(DataSource& source, ReadRow& row, const std::vector<bool>& numbered);
  // On a coding thread: the cells of a read row that need no numbering in row order.
  void codeReadRow(ReadRow& row, unsigned worker) const;
  // On a coding thread: the values of a row the source kept in place, made and coded there;
  // positions: each cell's among the source's fields.
  void codeKeptRow(ReadRow& row, const KeptRows& kept, std::size_t place, const std::vector<std::int32_t>& positions,
                   unsigned worker) const;
  // On a coding thread: codes value as cell k of the row; false when it is left to be numbered
  // in row order.
  bool codeCell(ReadRow& row, std::size_t k, const Variant& value, unsigned worker) const;
  // The same for a text value of these characters, as far as the codes met before tell; false
  // when they do not (the value decides then).
  bool codeText(ReadRow& row, std::size_t k, const std::wstring& text, unsigned worker) const;
  // On a coding thread: the code published for cell k's text in this compilation, if any.
  std::optional<std::int32_t> publishedCode(ReadRow& row, std::size_t k, const Variant& value) const;
  // On the calling thread, in row order: numbers the row's other cells; throws what reading
  // or coding the row met, at the cell where it met it.
  void finishReadRow(ReadRow& row);
  CompilationCounts compileSortedSequences(DataSource& source, std::int64_t maxEvents,
                                           CompiledEventList& events, bool gather);
  CompilationCounts compileGroupedSequences(DataSource& source, std::int64_t maxEvents,
                                            CompiledEventList& events, bool gather);
  // The steps of grouped compilation: sequences carried from the last batch become events of
  // this one; the group of a row (a new one only for a row that starts a sequence, the
  // oldest group dropped beyond kMaxGroups); the open sequences of the group take the row or
  // close (returns how many closed); at the end of a batch stopped at its event count, the
  // sequences it started are carried to the next.
  void resumeCarriedSequences(CompiledEventList& events);
  GroupMap::iterator groupOfRow(const GroupingState& state, bool started);
  std::int64_t extendOpenSequences(std::list<OpenSequence>& open, const EventRow& row,
                                   const GroupingState& state, CompilationCounts& counts);
  void carryOpenSequences(CompiledEventList& events, std::int64_t firstRowOfCall);

  const ModelColumns* columns_;
  ModelStatistics* statistics_;
  EventSampler sampler_;
  SequenceSettings settings_;
  RawColumnSet sourceColumns_;
  // Positions among the source's fields (-1: not there) of the model columns, the raw
  // columns, the grouping columns and the time column, in that order of lists.
  std::vector<std::int32_t> modelFields_, rawFields_, groupFields_, timeField_;
  // Per model column, the indices of values met in this compiler's dictionaries while
  // classifying; forgotten whenever the dictionaries are compacted.
  std::vector<ExactValueCodes> knownIndices_;
  std::int64_t rowNumber_ = 0;
  GroupMap groups_;
  std::list<GroupMap::iterator> groupOrder_;
  CompiledEventList carried_;
  std::vector<OpenSequence*> carriedSequences_;
  const INotificator* cancel_;
  std::int64_t rowsRead_ = 0;
  RowCodingPool* rowCoding_ = nullptr;
};

}  // namespace orvane
