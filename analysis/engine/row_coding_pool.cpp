/*
 * Holds what coding threads reuse across batches: per worker and model column a cache of snapshot
 * indices, a text buffer and the last text per cell, plus a ring of read rows and the tables of
 * published text codes. beginCompilation must run before each compilation, resetting last texts
 * and published tables.
 */
#include "analysis/engine/row_coding_pool.h"

#include <algorithm>

#include "analysis/base/model_columns.h"
#include "analysis/engine/model_statistics.h"

namespace orvane {

RowCodingPool::RowCodingPool(const ModelColumns& columns, const ModelStatistics* snapshot, unsigned threads)
    : snapshot_(snapshot), threads_(std::max(threads, 1u)), crew_(threads_ - 1) {
  workers_.resize(threads_);
  texts_.resize(threads_);
  lastTexts_.resize(threads_);
  for (std::vector<ColumnCodes>& columnCodes : workers_) columnCodes.resize(columns.size());
  // The ring has a fixed size: row i and row i + kWindow share a slot.
  ring_.resize(kWindow);
}

RowCodingPool::~RowCodingPool() = default;

ReadRow& RowCodingPool::rowToRead(std::size_t i, std::size_t cells) {
  ReadRow& r = row(i);
  // Buffers are resized only when the cell count changes, so their memory is reused row after row.
  if (r.cells.size() != cells) {
    r.cells.resize(cells);
    r.pending.resize(cells);
    r.hashes.resize(cells);
  }
  return r;
}

void RowCodingPool::beginCompilation(const std::vector<bool>& numbered) {
  // A code published in one compilation means nothing in the next.
  for (std::vector<LastText>& cells : lastTexts_) {
    cells.resize(numbered.size());
    for (LastText& last : cells) last.known = false;
  }
  published_.resize(numbered.size());
  for (std::size_t k = 0; k < numbered.size(); ++k) {
    std::unique_ptr<PublishedTextCodes>& table = published_[k];
    // An unnumbered cell loses its table, an existing table is cleared in place, and only a
    // numbered cell without one allocates.
    if (!numbered[k]) {
      table.reset();
    } else if (table) {
      table->clear();
    } else {
      table = std::make_unique<PublishedTextCodes>(kPublishedPlaces);
    }
  }
}

std::optional<std::int32_t> RowCodingPool::rememberedIndex(unsigned worker, std::size_t c,
                                                          const std::wstring& text) const {
  // Without a snapshot every text reports kUnknown, unlike knownIndex, which reports nothing.
  if (snapshot_ == nullptr || c >= snapshot_->size()) return kUnknown;
  return workers_[worker][c].codes.findText(text);
}

std::optional<std::int32_t> RowCodingPool::knownIndex(unsigned worker, std::size_t c, const Variant& value) {
  if (snapshot_ == nullptr || c >= snapshot_->size()) return std::nullopt;
  ColumnCodes& column = workers_[worker][c];
  if (const std::optional<std::int32_t> code = column.codes.find(value)) {
    if (*code == kUnknown) return std::nullopt;
    return code;
  }
  const ValueDictionary& dictionary = (*snapshot_)[c].dictionary;
  const auto found = dictionary.find(value);
  if (found == dictionary.end()) {
    // Example: the 4097th miss clears the cache and restarts the count at 1 for the miss being
    // remembered now.
    if (++column.unknown > kUnknownKept) {
      column.codes.clear();
      column.unknown = 1;
    }
    column.codes.remember(value, kUnknown);
    return std::nullopt;
  }
  column.codes.remember(value, found->second.index);
  return found->second.index;
}

}  // namespace orvane
