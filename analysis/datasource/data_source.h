// DataSource: the row stream that every input of the system is read through (database
// tables, firewall logs, filtered and in-memory sources).
//
// Calling order: a source is positioned on its first row from construction on (atEof() is
// true at once when it has no rows). A reader tests atEof(), reads values of the current row
// and calls moveNext(false) until it returns false; it never advances a source whose atEof()
// is true. close() ends reading; the destructor may follow at any time.
//
// Sources are not copied. They are owned by one owner (a wrapping source owns the source it
// wraps) and destroyed through the virtual destructor.
//
// Thread rules: a source is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/datasource/field_descriptors.h"
#include "analysis/datasource/lines_left_out.h"
#include "analysis/datasource/log_clock.h"
#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/variant.h"

namespace orvane {

class KeptRows;

class DataSource {
 public:
  DataSource() = default;
  DataSource(const DataSource&) = delete;
  DataSource& operator=(const DataSource&) = delete;
  // Releases what the source owns; a wrapping source destroys the source it wraps.
  virtual ~DataSource() = default;

  // Assigns the columns (names and types, in column order) to out and returns out.
  virtual FieldDescriptors& fieldDescriptors(FieldDescriptors& out) const = 0;
  // True when no row is current.
  virtual bool atEof() const = 0;
  // With first false, advances to the next row; returns true when a row is current
  // afterwards. With first true a source that can go back moves to its first row again;
  // the filtered and in-memory sources ignore the flag and advance. Some sources return true
  // after any successful move, so readers decide the end with atEof().
  virtual bool moveNext(bool first) = 0;
  virtual std::int32_t fieldCount() const = 0;
  // Name of the column at a zero-based index; an index outside the columns throws.
  virtual std::wstring fieldName(std::int32_t index) const = 0;
  // Value of the named column (matched ignoring case) in the current row. A name that is not
  // a column throws (std::runtime_error "Column '<name>' is unknown", or the database's
  // ComError for the ADO source).
  virtual Variant getValue(const std::wstring& name) = 0;
  // Value of the column at a zero-based index in the current row; a bad index throws.
  virtual Variant getValueAt(std::int32_t index) = 0;
  // Block fetch: up to count rows from the current one (-1: all remaining) as a value of type
  // VT_ARRAY | VT_VARIANT holding a two-dimensional array indexed (column, row), both lower
  // bounds 0. The position moves past the rows returned; a count of 0, or a source at its
  // end, gives an array of no rows. The base reads row by row through getValueAt and
  // moveNext(false), so an error of either ends the call with that error, the rows read
  // before it passed; out of memory is ComError E_OUTOFMEMORY. Sources that can fetch
  // blocks themselves override it.
  virtual Variant getRows(std::int32_t count);
  // Releases the underlying input; afterwards no row is current.
  virtual void close() = 0;
  // Fills names with the input columns the source needs from the source it reads and, when
  // optionalNames is given, that list with the input columns it uses when present. The base
  // implementation empties both.
  virtual void requiredColumns(std::vector<std::wstring>& names,
                               std::vector<std::wstring>* optionalNames = nullptr) const;
  // Fills names with the columns the source computes itself; the base empties the list.
  virtual void derivedColumns(std::vector<std::wstring>& names) const;
  // A ring of `places` places that this source's rows can be kept in, for their values to be
  // made on other threads (kept_rows.h); null, the base's answer, when the source cannot keep
  // its rows. Reading the source goes on as before; the kept rows only copy from it.
  virtual std::unique_ptr<KeptRows> keepRows(std::size_t places);
  // The lines of its input this source (with the sources it reads) has left out as damaged so
  // far (a source read again from its first row counts them again); none for sources that leave
  // nothing out (the base's answer). A source that reads ahead on a thread of its own answers
  // once close() has ended that.
  virtual LinesLeftOut linesLeftOut() const;
  // What the stamps this source read so far said of the clock its log keeps, one reading per
  // change of the zone's clocks they passed that there is something to tell of (log_clock.h);
  // none for sources that read no log stamps (the base's answer). Answered as linesLeftOut is.
  virtual std::vector<LogClockReading> clockReadings() const;
  // The clock the device of the log this source reads keeps, and whether its rows come in the
  // order they were written (log_clock.h), stated before the first row is read; sources that
  // read no log stamps ignore it (the base's answer).
  virtual void stateLogClock(const DeviceClock& clock, bool writtenOrder);
};

// Throws std::runtime_error "Column '<name>' is unknown" (the name in UTF-8).
[[noreturn]] void throwUnknownColumn(const std::wstring& name);

// The name with every space (U+0020) replaced by an underscore; log sources apply it to
// column names taken from their input headers.
std::wstring spacesToUnderscores(std::wstring name);

}  // namespace orvane
