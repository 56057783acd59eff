// The data compiler's single rows of a classification, read on the calling thread and coded on
// several (see RowCodingPool).
#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/base/model_columns.h"
#include "analysis/datasource/data_source.h"
#include "analysis/datasource/kept_rows.h"
#include "analysis/engine/data_compiler.h"
#include "analysis/engine/in_order_run.h"
#include "analysis/engine/published_text_codes.h"
#include "analysis/engine/row_coding_pool.h"

namespace orvane {
namespace {

// Puts a value read from the source into its cell. A value by reference points into the
// source, which the next row changes: the cell keeps what it points at.
void hold(Variant& cell, Variant&& value) {
  if (value.isByRef())
    cell = value.deref();
  else
    cell = std::move(value);
}

// The text of a value whose code may be published as a text's, or null.
const std::wstring* publishableText(const Variant& value) {
  const Variant& v = value.deref();
  return v.vt() == VT_BSTR && !v.isNullText() ? &v.bstr() : nullptr;
}

// The code published for the text in cell k of the row, if any; the text's hash is kept in the
// row for numbering it in row order.
std::optional<std::int32_t> publishedTextCode(const PublishedTextCodes& codes, ReadRow& row, std::size_t k,
                                              const std::wstring& text) {
  row.hashes[k] = PublishedTextCodes::hashOf(text);
  return codes.find(text, row.hashes[k]);
}

// Puts code into cell k of the row's event: a model column's (k < width) as a dictionary index,
// a raw column's as a number.
void putCode(ReadRow& row, std::size_t k, std::size_t width, std::int32_t code) {
  if (k < width)
    row.event->values(0)[k] = indexAsValue(code);
  else
    row.event->rawValues(0)[k - width] = static_cast<double>(code);
}

}  // namespace

CompilationCounts DataCompiler::compileSingleRowsOnThreads(DataSource& source, std::int64_t maxEvents,
                                                           CompiledEventList& events) {
  const std::int32_t width = static_cast<std::int32_t>(columns_->size());
  const std::int32_t rawWidth = sourceColumns_.size();
  const std::size_t cells = static_cast<std::size_t>(width) + static_cast<std::size_t>(rawWidth);
  RowCodingPool& pool = *rowCoding_;
  // Per cell: numbered in row order (a discrete or text value), else a number.
  std::vector<bool> numbered(cells);
  for (std::size_t k = 0; k < cells; ++k)
    numbered[k] = k < static_cast<std::size_t>(width)
                      ? (*columns_)[k].isDiscrete()
                      : !sourceColumns_.column(static_cast<std::int32_t>(k) - width).isNumeric;
  pool.beginCompilation(numbered);
  // Why reading ended before the last row asked for: a stop, or what the source threw between
  // rows, which is raised once every row read before is coded, as it would have come after them.
  bool stopped = false;
  bool readingFailed = false;
  std::exception_ptr sourceFailure;

  // A source that keeps its rows whole hands each on as the fields its reader parsed, and the
  // coding threads make and code the values; else they are read here. Kept rows are asked for
  // only when every cell's column has its position among the source's fields.
  std::vector<std::int32_t> positions(cells, -1);
  for (std::size_t k = 0; k < cells; ++k)
    positions[k] = k < static_cast<std::size_t>(width) ? fieldPosition(modelFields_, k)
                                                       : fieldPosition(rawFields_, k - static_cast<std::size_t>(width));
  std::unique_ptr<KeptRows> kept;
  if (std::all_of(positions.begin(), positions.end(), [](std::int32_t at) { return at >= 0; }))
    kept = source.keepRows(RowCodingPool::kWindow);

  InOrderStages stages;
  stages.prepare = [&](std::size_t i) {
    if (readingFailed) return false;
    try {
      for (;;) {
        if (source.atEof()) return false;
        if (aborted()) {
          stopped = true;
          return false;
        }
        if (sampler_.accept()) break;
        source.moveNext(false);
        ++rowNumber_;
      }
    } catch (...) {
      sourceFailure = std::current_exception();
      readingFailed = true;
      return false;
    }
    ReadRow& row = pool.rowToRead(i, cells);
    row.event = &events.addEvent(width, rawWidth);
    row.event->resize(1);
    row.read = 0;
    row.readFailure = nullptr;
    row.failedAt = ReadRow::kNone;
    row.codingFailure = nullptr;
    row.kept = false;
    if (kept) {
      // What keeping the row throws is the source's, as reading it would be.
      try {
        kept->keep(i % RowCodingPool::kWindow);
      } catch (...) {
        row.readFailure = std::current_exception();
        readingFailed = true;
        return true;
      }
      row.kept = true;
      row.read = cells;
    } else {
      if (!readCells(source, row, numbered)) {
        readingFailed = true;
        return true;
      }
    }
    ++rowsRead_;
    try {
      source.moveNext(false);
    } catch (...) {
      sourceFailure = std::current_exception();
      readingFailed = true;
    }
    ++rowNumber_;
    return true;
  };
  stages.work = [&](std::size_t first, std::size_t end, unsigned worker) {
    for (std::size_t i = first; i < end; ++i) {
      ReadRow& row = pool.row(i);
      if (row.kept)
        codeKeptRow(row, *kept, i % RowCodingPool::kWindow, positions, worker);
      else
        codeReadRow(row, worker);
    }
  };
  CompilationCounts counts{0, 1};
  stages.finish = [&](std::size_t i) {
    if (aborted()) {
      stopped = true;
      return false;
    }
    finishReadRow(pool.row(i));
    ++counts.eventCount;
    return true;
  };
  runInOrder(static_cast<std::size_t>(maxEvents), RowCodingPool::kBlock, RowCodingPool::kWindow, pool.crew(),
             pool.threads(), stages);
  if (stopped) throw StopRequested{};
  if (sourceFailure) std::rethrow_exception(sourceFailure);
  return counts;
}

bool DataCompiler::readCells(DataSource& source, ReadRow& row, const std::vector<bool>& numbered) {
  const std::int32_t width = static_cast<std::int32_t>(columns_->size());
  const std::int32_t rawWidth = sourceColumns_.size();
  // Numbers are coded here, where they lie: handing them on would cost this thread more than
  // coding them. A number that cannot be coded ends the row's reading there, as it does when
  // the row is read and coded in one go.
  float* values = row.event->values(0);
  double* rawValues = row.event->rawValues(0);
  try {
    for (std::size_t c = 0; c < static_cast<std::size_t>(width); ++c, ++row.read) {
      Variant value = fieldValue(source, modelFields_, c, (*columns_)[c].name);
      if (numbered[c])
        hold(row.cells[c], std::move(value));
      else
        values[c] = continuousValue(value).value_or(0.0f);
    }
    for (std::int32_t j = 0; j < rawWidth; ++j, ++row.read) {
      const auto k = static_cast<std::size_t>(j);
      Variant value = fieldValue(source, rawFields_, k, sourceColumns_.column(j).name);
      if (numbered[row.read])
        hold(row.cells[row.read], std::move(value));
      else
        rawValues[k] = RawColumnSet::numberCode(value);
    }
  } catch (...) {
    // Raised when the row's cells before it are coded: a value that cannot be coded there
    // comes first, as it does when the row is read and coded in one go.
    row.readFailure = std::current_exception();
    return false;
  }
  return true;
}

std::optional<std::int32_t> DataCompiler::publishedCode(ReadRow& row, std::size_t k, const Variant& value) const {
  const PublishedTextCodes& codes = *rowCoding_->published(k);
  if (const int place = ExactValueCodes::contentlessPlace(value.deref()); place >= 0)
    return codes.findContentless(place);
  const std::wstring* text = publishableText(value);
  if (text == nullptr) return std::nullopt;
  return publishedTextCode(codes, row, k, *text);
}

bool DataCompiler::codeCell(ReadRow& row, std::size_t k, const Variant& v, unsigned worker) const {
  const std::size_t width = columns_->size();
  std::optional<std::int32_t> code = k < width ? rowCoding_->knownIndex(worker, k, v) : std::nullopt;
  if (!code) code = publishedCode(row, k, v);
  if (code) putCode(row, k, width, *code);
  return code.has_value();
}

bool DataCompiler::codeText(ReadRow& row, std::size_t k, const std::wstring& text, unsigned worker) const {
  const std::size_t width = columns_->size();
  RowCodingPool::LastText& last = rowCoding_->lastText(worker, k);
  if (last.known && last.text == text) {
    putCode(row, k, width, last.code);
    return true;
  }
  std::optional<std::int32_t> code;
  if (k < width) {
    const std::optional<std::int32_t> index = rowCoding_->rememberedIndex(worker, k, text);
    if (!index) return false;
    if (*index != RowCodingPool::kUnknown) code = index;
  }
  if (!code) code = publishedTextCode(*rowCoding_->published(k), row, k, text);
  if (!code) return false;
  // Both kinds of code hold for the rest of the compilation: the snapshot's index, and the code
  // the text was numbered with.
  last.text.assign(text);
  last.code = *code;
  last.known = true;
  putCode(row, k, width, *code);
  return true;
}

void DataCompiler::codeReadRow(ReadRow& row, unsigned worker) const {
  for (std::size_t k = 0; k < row.read; ++k) {
    row.pending[k] = 0;
    if (rowCoding_->published(k) == nullptr) continue;  // a number, coded where it was read
    try {
      if (!codeCell(row, k, row.cells[k], worker)) row.pending[k] = 1;
    } catch (...) {
      row.codingFailure = std::current_exception();
      row.failedAt = k;
      return;
    }
  }
}

void DataCompiler::codeKeptRow(ReadRow& row, const KeptRows& kept, std::size_t place,
                               const std::vector<std::int32_t>& positions, unsigned worker) const {
  CompiledEvent& event = *row.event;
  float* values = event.values(0);
  double* rawValues = event.rawValues(0);
  const std::size_t width = columns_->size();
  std::wstring& text = rowCoding_->textBuffer(worker);
  for (std::size_t k = 0; k < row.read; ++k) {
    row.pending[k] = 0;
    try {
      // A text is looked up by its characters first: no value is made of it when its code is
      // known here.
      const bool numbered = rowCoding_->published(k) != nullptr;
      if (numbered && kept.textAt(place, positions[k], text) && codeText(row, k, text, worker)) continue;
      // A number that is not numbered is coded from the kept row as it lies, without a value.
      double number;
      if (!numbered && kept.numberAt(place, positions[k], number)) {
        if (k < width)
          values[k] = continuousNumber(number);
        else
          rawValues[k - width] = number;
        continue;
      }
      Variant value = kept.valueAt(place, positions[k]);
      if (!numbered) {
        if (k < width)
          values[k] = continuousValue(value).value_or(0.0f);
        else
          rawValues[k - width] = RawColumnSet::numberCode(value);
      } else if (!codeCell(row, k, value, worker)) {
        row.cells[k] = std::move(value);
        row.pending[k] = 1;
      }
    } catch (...) {
      // Raised where the row is finished, after the cells before it: where reading and coding
      // the row in one go would have met it.
      row.codingFailure = std::current_exception();
      row.failedAt = k;
      return;
    }
  }
}

void DataCompiler::finishReadRow(ReadRow& row) {
  CompiledEvent& event = *row.event;
  const std::size_t width = columns_->size();
  for (std::size_t k = 0; k < row.read; ++k) {
    if (k == row.failedAt) std::rethrow_exception(row.codingFailure);
    if (row.pending[k] == 0) continue;
    const Variant& v = row.cells[k];
    std::int32_t code;
    if (k < width) {
      code = classificationIndex(k, v);
      event.values(0)[k] = indexAsValue(code);
    } else {
      const auto j = static_cast<std::int32_t>(k - width);
      const double coded = sourceColumns_.encodeValue(j, v);
      event.rawValues(0)[k - width] = coded;
      code = static_cast<std::int32_t>(coded);
    }
    if (publishableText(v) != nullptr)
      rowCoding_->published(k)->publish(v.deref(), row.hashes[k], code);
    else if (const int place = ExactValueCodes::contentlessPlace(v.deref()); place >= 0)
      rowCoding_->published(k)->publishContentless(place, code);
    row.cells[k].clear();
  }
  if (row.readFailure) std::rethrow_exception(row.readFailure);
}

}  // namespace orvane
