/*
 * Supplies DataSource's default answers (empty column lists, no kept rows, nothing left out, no
 * clock readings) and a getRows that reads row by row and packs the values into one column-by-row
 * array.
 */
#include "analysis/datasource/data_source.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "analysis/datasource/kept_rows.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"

namespace orvane {

void DataSource::requiredColumns(std::vector<std::wstring>& names,
                                 std::vector<std::wstring>* optionalNames) const {
  names.clear();
  if (optionalNames) optionalNames->clear();
}

void DataSource::derivedColumns(std::vector<std::wstring>& names) const { names.clear(); }

std::unique_ptr<KeptRows> DataSource::keepRows(std::size_t) { return nullptr; }

LinesLeftOut DataSource::linesLeftOut() const { return {}; }
std::vector<LogClockReading> DataSource::clockReadings() const { return {}; }
void DataSource::stateLogClock(const DeviceClock&, bool) {}

// The KeptRows base has no value for any place or column and answers false.
bool KeptRows::textAt(std::size_t, std::int32_t, std::wstring&) const { return false; }
bool KeptRows::numberAt(std::size_t, std::int32_t, double&) const { return false; }

Variant DataSource::getRows(std::int32_t count) {
  try {
    const std::int32_t columns = fieldCount();
    std::vector<Variant> cells;  // row after row, columns values each: the array's own order
    std::int64_t rows = 0;
    // A negative count reads until atEof; a count of 0 skips the loop and yields an array of
    // columns by 0.
    while ((count < 0 || rows < count) && !atEof()) {
      for (std::int32_t c = 0; c < columns; ++c) cells.push_back(getValueAt(c));
      ++rows;
      moveNext(false);
    }
    // The array is made only after reading, once rows is known; with 2 columns and 3 rows the 6
    // cells move in as read, column varying fastest.
    Variant result = Variant::fromArray(SafeArray::matrix(columns, rows));
    std::move(cells.begin(), cells.end(), result.array().data().begin());
    return result;
  } catch (const std::bad_alloc&) {
    throw ComError(E_OUTOFMEMORY, L"Out of memory");
  } catch (const std::length_error&) {
    throw ComError(E_OUTOFMEMORY, L"Out of memory");
  }
}

void throwUnknownColumn(const std::wstring& name) {
  throw std::runtime_error("Column '" + toUtf8(name) + "' is unknown");
}

std::wstring spacesToUnderscores(std::wstring name) {
  std::replace(name.begin(), name.end(), L' ', L'_');
  return name;
}

}  // namespace orvane
