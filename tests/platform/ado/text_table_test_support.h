// What the text-table tests share: the same rows in a text table and in a stored table of the
// same declared types, a statement's plan, and a lowered index bound.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/ado/sqlite_backend.h"
#include "platform/ado/text_backend.h"
#include "platform/ado/text_table_index.h"
#include "platform/oleaut/conversion.h"
#include "tests/platform/ado/ado_test_support.h"

namespace orvane::ado::testing {

// The rows of a statement as sorted texts that tell each value's type and every digit.
inline std::vector<std::string> sortedRowTexts(RowCursor& rows) {
  std::vector<std::string> out = rowTexts(rows);
  std::sort(out.begin(), out.end());
  return out;
}

// A folder of text files open as tables, and the same rows in stored tables.
class TextTablesAndStoredCopies : public TempFolder {
 protected:
  // The tables of the folder's files named, streamed, and the same rows in stored tables of the
  // same declared types.
  void storeCopies(const std::vector<std::wstring>& tables) {
    streamed = openTextBackend(folder(), true);
    stored = SqliteBackend::openMemory();
    for (const std::wstring& table : tables) {
      const std::vector<ColumnInfo> columns = streamed->tableColumns(table);
      stored->createTable(table, columns);
      std::wstring insert = L"INSERT INTO " + stored->quoteIdentifier(table) + L" VALUES (?";
      for (std::size_t c = 1; c < columns.size(); ++c) insert += L", ?";
      auto all = streamed->execute(L"select * from [" + table + L"]", {}, nullptr);
      stored->executeForEach(insert + L")", [&](std::vector<Variant>& row) { return all->next(row); });
    }
  }
  std::wstring planOf(const std::wstring& sql) {
    std::wstring plan;
    auto rows = streamed->execute(L"explain query plan " + sql, {}, nullptr);
    std::vector<Variant> row;
    while (rows->next(row)) plan += toText(row.back()) + L"\n";
    return plan;
  }

  std::unique_ptr<Backend> streamed;
  std::unique_ptr<SqliteBackend> stored;
};

// While it lives, an index holds at most `most` records: files beyond the bound in a few
// thousand records rather than millions.
class LoweredIndexBound {
 public:
  explicit LoweredIndexBound(std::size_t most) : previous_(replaceMostIndexedRecords(most)) {}
  ~LoweredIndexBound() { replaceMostIndexedRecords(previous_); }
  LoweredIndexBound(const LoweredIndexBound&) = delete;
  LoweredIndexBound& operator=(const LoweredIndexBound&) = delete;

 private:
  std::size_t previous_;
};

}  // namespace orvane::ado::testing
