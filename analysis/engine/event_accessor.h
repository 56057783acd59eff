// EventAccessor: one compiled event (or event sequence) bound to what decodes its numbers back
// into automation values: the model's column statistics (definitions and value dictionaries)
// and the raw column set that coded its unmodelled columns. EventListAccessor does the same
// for a whole list. Filters, event rules, result stores and dialogs read events through them.
//
// Decoding of model column c in row r, from the stored float v:
//   discrete column (type & 0xF00 == 0x100): the column dictionary's value at index (int)v;
//   continuous column (type & 0xF00 == 0x200): a VT_R4 of v, or a VT_I4 when the column's value
//     kind is integer (type & 0xF == 1) and v lies in the 32-bit integer range;
//   any other type (0 for a fresh definition): EMPTY.
// Raw column j is decoded by RawColumnSet::decodeValue.
//
// Ownership: accessors own nothing. The event, statistics and raw column set must stay alive
// and unchanged while an accessor (or an accessor made by EventListAccessor) is in use.
// Thread rules: one thread at a time, like the records they point to.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "analysis/filter/sequence_values.h"
#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/variant.h"

namespace orvane {

struct ColumnStatistics;
class CompiledEvent;
class CompiledEventList;
class ModelStatistics;
class RawColumnSet;

// The filter reads sequences through SequenceValues; this is its implementation over compiled
// events.
class EventAccessor final : public SequenceValues {
 public:
  // rawColumns may be null when the events carry no raw columns (rawValue then throws).
  EventAccessor(const CompiledEvent& event, const ModelStatistics& statistics,
                const RawColumnSet* rawColumns) noexcept
      : event_(&event), statistics_(&statistics), rawColumns_(rawColumns) {}

  // Events in the sequence (1 for a plain event), model columns and raw columns per row.
  std::int32_t rowCount() const noexcept override;
  std::int32_t columnCount() const noexcept override;
  std::int32_t rawColumnCount() const noexcept override;

  // The decoded value of model column c in row r (see above). Positions outside the event, or
  // a column that the statistics do not describe, throw std::out_of_range; so does a
  // dictionary index the column's dictionary does not hold (a corrupt event).
  Variant value(std::int32_t r, std::int32_t c) const override;
  // For a discrete column, the dictionary's own value that value() gives a copy of; nullptr
  // for other columns. Same failures as value().
  const Variant* dictionaryValue(std::int32_t r, std::int32_t c) const;
  // The decoded value of raw column j in row r: a NULL numeric value comes back as NULL.
  // Positions outside the event, or no raw column set, throw std::out_of_range.
  Variant rawValue(std::int32_t r, std::int32_t j) const override;
  // For a non-numeric raw column, the dictionary's own value that rawValue() gives a copy of;
  // nullptr for numeric ones. Same failures as rawValue().
  const Variant* rawDictionaryValue(std::int32_t r, std::int32_t j) const;
  // The name of model column c; std::out_of_range when there is no such column.
  const std::wstring& columnName(std::int32_t c) const;

  const CompiledEvent& event() const noexcept { return *event_; }
  const ModelStatistics& statistics() const noexcept { return *statistics_; }
  const RawColumnSet* rawColumns() const noexcept { return rawColumns_; }

 private:
  const ColumnStatistics& checkedColumn(std::int32_t r, std::int32_t c) const;
  void checkRawPosition(std::int32_t r, std::int32_t j) const;

  const CompiledEvent* event_;
  const ModelStatistics* statistics_;
  const RawColumnSet* rawColumns_;
};

class EventListAccessor {
 public:
  EventListAccessor(const CompiledEventList& list, const ModelStatistics& statistics,
                    const RawColumnSet* rawColumns) noexcept
      : list_(&list), statistics_(&statistics), rawColumns_(rawColumns) {}

  std::int32_t size() const noexcept;
  // Accessor of event i; std::out_of_range when i is not below size().
  EventAccessor event(std::int32_t i) const;

 private:
  const CompiledEventList* list_;
  const ModelStatistics* statistics_;
  const RawColumnSet* rawColumns_;
};

// Writes the event as text for the diagnostic log:
//   {
//   \t{[decoded](stored,compiled), [decoded](stored,compiled), ..., [raw](coded)}
//   }
// one "\t{...}" line per row, model columns first, then raw columns; NULL is written as
// "NULL", other values by the automation conversion to text, numbers with the stream's
// formatting. Conversion failures throw ComError.
void writeEventDump(std::wostream& out, const EventAccessor& accessor);

}  // namespace orvane
