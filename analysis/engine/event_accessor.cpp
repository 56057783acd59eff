/*
 * Turns the stored numbers of a compiled event back into automation values, checking every
 * position before it is read. checkedColumn and checkRawPosition guard each lookup and report
 * failures through outOfEvent as std::out_of_range. dictionaryValue maps a discrete column's
 * stored float to its dictionary entry, and value() builds a number itself only when that gives
 * nothing. EventListAccessor hands out accessors bound to the same statistics and raw column set,
 * and writeEventDump walks every row through value() and rawValue().
 */
#include "analysis/engine/event_accessor.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "analysis/base/variant_utilities.h"
#include "analysis/engine/compiled_event.h"
#include "analysis/engine/model_statistics.h"
#include "analysis/engine/raw_column_set.h"
#include "platform/oleaut/conversion.h"

namespace orvane {

namespace {

// Every bounds failure passes through here, so all messages share one form: outOfEvent("Raw
// value", 0, 5) gives "Raw value (0, 5) lies outside the event".
[[noreturn]] void outOfEvent(const char* what, std::int32_t r, std::int32_t c) {
  throw std::out_of_range(std::string(what) + " (" + std::to_string(r) + ", " +
                          std::to_string(c) + ") lies outside the event");
}

// Bounds of the 32-bit integers, exact in double.
constexpr double kInt32Low = -2147483648.0;
// This bound is exclusive, so the test is index < kInt32End: 2147483647 passes and 2147483648
// throws.
constexpr double kInt32End = 2147483648.0;  // first value above the range

}  // namespace

std::int32_t EventAccessor::rowCount() const noexcept { return event_->rowCount(); }

std::int32_t EventAccessor::columnCount() const noexcept { return event_->width(); }

std::int32_t EventAccessor::rawColumnCount() const noexcept { return event_->rawWidth(); }

const ColumnStatistics& EventAccessor::checkedColumn(std::int32_t r, std::int32_t c) const {
  // The statistics may describe fewer columns than the event is wide, so both sizes are checked.
  // An entry without a definition is also refused, which lets callers dereference column.column
  // without a test.
  if (r < 0 || r >= event_->rowCount() || c < 0 || c >= event_->width() ||
      static_cast<std::size_t>(c) >= statistics_->size()) {
    outOfEvent("Model value", r, c);
  }
  const ColumnStatistics& column = (*statistics_)[static_cast<std::size_t>(c)];
  if (!column.column) outOfEvent("Model column without definition", r, c);
  return column;
}

const Variant* EventAccessor::dictionaryValue(std::int32_t r, std::int32_t c) const {
  const ColumnStatistics& column = checkedColumn(r, c);
  // Only the class bits of the type decide this, so any kind bits on a discrete column make no
  // difference.
  if ((column.column->type & MiningDataType::kClassMask) != MiningDataType::kDiscreteFlag) return nullptr;
  // A stored index is a whole number; anything else (NaN, out of range) is a corrupt event.
  const double index = std::trunc(static_cast<double>(event_->values(r)[c]));
  // NaN fails both comparisons, so the negated test throws for it too; a stored 3.7f truncates to
  // 3.
  if (!(index >= kInt32Low && index < kInt32End)) outOfEvent("Dictionary index", r, c);
  return &column.dictionary.valueAt(static_cast<std::int32_t>(index));
}

Variant EventAccessor::value(std::int32_t r, std::int32_t c) const {
  if (const Variant* known = dictionaryValue(r, c)) return *known;
  // dictionaryValue has already run checkedColumn for r and c, so this unchecked index stays
  // within the statistics.
  const ColumnStatistics& column = (*statistics_)[static_cast<std::size_t>(c)];
  const std::int32_t type = column.column->type;
  const float v = event_->values(r)[c];

  switch (type & MiningDataType::kClassMask) {
    case MiningDataType::kContinuousFlag: {
      Variant number(v);
      if ((type & MiningDataType::kKindMask) == MiningDataType::kIntegerKind) {
        // The automation conversion tests both bounds of the 32-bit range exactly, so 2^31
        // (which a float holds while the range ends one below) stays a float, never wraps.
        Variant integer;
        // Any result other than S_OK keeps the float, so an out-of-range integer-kind value still
        // decodes as a VT_R4.
        if (variantChangeType(integer, number, 0, VT_I4) == S_OK) return integer;
      }
      return number;
    }
    default:
      return Variant();
  }
}

void EventAccessor::checkRawPosition(std::int32_t r, std::int32_t j) const {
  // rawColumns_ is tested first, so an accessor without a raw column set throws here instead of
  // dereferencing null.
  if (!rawColumns_ || r < 0 || r >= event_->rowCount() || j < 0 || j >= event_->rawWidth() ||
      j >= rawColumns_->size()) {
    outOfEvent("Raw value", r, j);
  }
}

Variant EventAccessor::rawValue(std::int32_t r, std::int32_t j) const {
  checkRawPosition(r, j);
  return rawColumns_->decodeValue(j, event_->rawValues(r)[j]);
}

const Variant* EventAccessor::rawDictionaryValue(std::int32_t r, std::int32_t j) const {
  checkRawPosition(r, j);
  return rawColumns_->dictionaryValue(j, event_->rawValues(r)[j]);
}

const std::wstring& EventAccessor::columnName(std::int32_t c) const {
  if (c < 0 || static_cast<std::size_t>(c) >= statistics_->size() ||
      !(*statistics_)[static_cast<std::size_t>(c)].column) {
    throw std::out_of_range("Model column " + std::to_string(c) + " does not exist");
  }
  return (*statistics_)[static_cast<std::size_t>(c)].column->name;
}

std::int32_t EventListAccessor::size() const noexcept {
  return static_cast<std::int32_t>(list_->size());
}

EventAccessor EventListAccessor::event(std::int32_t i) const {
  if (i < 0 || static_cast<std::size_t>(i) >= list_->size())
    throw std::out_of_range("Event " + std::to_string(i) + " is not in the list");
  // Each accessor made here shares this list accessor's statistics and raw column set and copies
  // none of them.
  return EventAccessor((*list_)[static_cast<std::size_t>(i)], *statistics_, rawColumns_);
}

namespace {

void writeValueText(std::wostream& out, const Variant& value) {
  // The value is dereferenced first, so a NULL held by reference is also written as "NULL".
  if (value.deref().isNull()) {
    out << L"NULL";
  } else {
    out << variantToWString(value);
  }
}

}  // namespace

void writeEventDump(std::wostream& out, const EventAccessor& accessor) {
  const CompiledEvent& event = accessor.event();
  out << L"{\n";
  for (std::int32_t r = 0; r < event.rowCount(); ++r) {
    out << L"\t{";
    // The first column opens with "[" and every later one with ", [", so a row reads "{[a](..),
    // [b](..)}".
    const wchar_t* separator = L"[";
    for (std::int32_t c = 0; c < event.width(); ++c) {
      out << separator;
      writeValueText(out, accessor.value(r, c));
      out << L"](" << event.values(r)[c] << L"," << event.compiledValues(r)[c] << L")";
      separator = L", [";
    }
    // Raw columns are written only when a raw column set is bound, because rawValue throws without
    // one.
    if (accessor.rawColumns()) {
      for (std::int32_t j = 0; j < event.rawWidth(); ++j) {
        out << separator;
        writeValueText(out, accessor.rawValue(r, j));
        out << L"](" << event.rawValues(r)[j] << L")";
        separator = L", [";
      }
    }
    out << L"}\n";
  }
  out << L"}";
}

}  // namespace orvane
