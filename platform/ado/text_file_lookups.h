// What the statements of one connection learn of a text table's file (text_file_tables.h) and
// share:
// - how many records it holds, as the last reading of it to its end counted them, for plans,
//   while the file keeps the size and modification time it had then. Before a count, and once the
//   file changed, a plan takes the most records its size now may hold (a record takes two bytes
//   at least: a character and its line end; a blank line holds none): never fewer than there
//   are, so that a file grown beyond the index's bound is planned as one;
// - for the statements running, the lookups of each column: how many were made, the index the
//   first lookup's reading made in passing or the second lookup made (text_table_index.h). Every
//   cursor of the file answers from that one index, so that a correlated subquery (which opens a
//   cursor for each outer row) and a self-join under any number of aliases index a column once.
//   The indexes go when the last running statement ends, and when the file changed.
//
// Thread rules: those of the connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ado/text_table_file.h"
#include "platform/ado/text_table_index.h"

namespace orvane::ado {

class TextFileLookups {
 public:
  // The lookups of one column in the running statements.
  struct Column {
    int lookups = 0;
    std::shared_ptr<const TextTableIndex> index;
    // What a first lookup's reading indexed in passing (its file's every record), not yet
    // completed: the next lookup completes it rather than reading the file again.
    std::optional<TextTableIndex> passing;
    bool unindexable = false;  // its index could not be made (no temporary file beyond the bound)
  };

  explicit TextFileLookups(const TextFile& file) : file_(file), bytes_(file.bytesWhenOpened()) {}

  // Before a statement is planned: the file's status now. A file changed since the last check
  // (size or modification time) loses its count and its indexes.
  void checkFile();
  // The records a plan takes the file to hold.
  double plannedRecords() const noexcept;
  // A reading of the whole file, begun when changes() was since, found that many records.
  void counted(std::int64_t records, std::uint64_t since) noexcept;

  // The lookups of column c; the reference holds until the next call.
  Column& column(std::size_t c) {
    if (c >= columns_.size()) columns_.resize(c + 1);
    return columns_[c];
  }
  // No statement runs any more: the indexes are given back.
  void statementsEnded() noexcept { columns_.clear(); }
  // Counts the times the file was found changed: what a reading made of it before a change is
  // not the statements' after it.
  std::uint64_t changes() const noexcept { return changes_; }

 private:
  const TextFile& file_;
  std::optional<TextFileStamp> stamp_;  // as the last check found it
  std::uint64_t bytes_;                 // the file's size then
  std::int64_t counted_ = -1;
  std::uint64_t changes_ = 0;
  std::vector<Column> columns_;  // by column
};

}  // namespace orvane::ado
