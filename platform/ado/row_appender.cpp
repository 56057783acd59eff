/*
 * Adds rows to one table through insert statements prepared per pattern of set columns.
 * Construction checks each given name against the table's columns, ignoring ASCII case, and notes
 * which are dates. Values go into a RowCells, either the appender's own next_ or a caller's row
 * shaped by shape(). append() groups consecutive rows with equal set columns, gets their statement
 * from statementFor, and hands it pointers to their cells. Statements are cached per pattern and
 * dropped when fix() changes the fixed values or the connection's session changes.
 */
#include "platform/ado/row_appender.h"

#include <algorithm>

#include "platform/ado/ado_types.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/jet_date.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"

namespace orvane::ado {

// columns is the set pattern it serves, positions the indices of its set columns in binding order,
// and insert names those columns followed by the fixed ones.
struct RowAppender::Statement {
  std::vector<std::uint8_t> columns;
  std::vector<std::size_t> positions;
  std::unique_ptr<PreparedAppend> insert;
};

RowAppender::RowAppender(ComPtr<Connection> connection, std::wstring table, std::vector<std::wstring> columns)
    : connection_(std::move(connection)), table_(std::move(table)), columns_(std::move(columns)) {
  if (!connection_ || !connection_->isOpen())
    throw ComError(adErrObjectClosed, L"The connection of the rows to add is not open.", kAdoErrorSource);
  const std::vector<ColumnInfo> tableColumns = connection_->backend().tableColumns(table_);
  for (const std::wstring& name : columns_) {
    const auto found = std::find_if(tableColumns.begin(), tableColumns.end(),
                                    [&](const ColumnInfo& c) { return equalsAsciiNoCase(c.name, name); });
    if (found == tableColumns.end())
      throw ComError(adErrItemNotFound,
                     L"Item cannot be found in the collection corresponding to the requested "
                     L"name or ordinal ('" + name + L"').",
                     kAdoErrorSource);
    dates_.push_back(isDateType(found->type));
  }
  // next_, fixedSet_ and fixed_ all follow the order of columns_, not the table's.
  next_.cells.resize(columns_.size());
  next_.set.assign(columns_.size(), 0);
  fixedSet_.assign(columns_.size(), 0);
  fixed_.resize(columns_.size());
  // Recording the session lets statementFor notice that the connection was reopened and that its
  // statements are stale.
  session_ = connection_->session();
}

RowAppender::~RowAppender() = default;

void RowAppender::shape(RowCells& row) const {
  // The row is resized only when its width differs, so a reused row of this table keeps its cell
  // buffers and is only unset.
  if (row.cells.size() != next_.cells.size()) {
    row.cells.resize(next_.cells.size());
    row.set.assign(next_.cells.size(), 0);
    row.setCount = 0;
    row.firstSet = 0;
  }
  unset(row);
}

void RowAppender::setText(RowCells& row, std::size_t column, std::wstring_view value) const {
  double date = 0;
  // A text in a date column that parseJetDate accepts is stored as a double; any other text is
  // stored as UTF-8.
  if (dates_[column] && parseJetDate(value, date)) return row.setDouble(column, date);
  appendUtf8(value, row.text(column));
}

void RowAppender::setValue(RowCells& row, std::size_t column, const Variant& value) const {
  const Variant& v = value.deref();
  // A null text is not handled as text; it goes through setCell like any other value.
  if (v.vt() == VT_BSTR && !v.isNullText()) return setText(row, column, v.bstr());
  CellValue& cell = row.cells[column];
  setCell(cell, v);  // a value that cannot be stored leaves the column as it was
  row.mark(column);
}

void RowAppender::fix(std::size_t column, const CellValue& value) {
  fixedSet_[column] = 1;
  fixed_[column] = value;
  statements_.clear();  // they hold the fixed values they were prepared with
}

Variant RowAppender::append() { return append(next_); }

Variant RowAppender::append(RowCells& row) {
  RowCells* const one = &row;
  Variant key = append(&one, 1);
  // The row is unset only after a successful append; a throw leaves its columns set for another
  // try.
  unset(row);
  return key;
}

RowAppender::Statement& RowAppender::statementFor(const std::vector<std::uint8_t>& set) {
  Backend& backend = connection_->backend();  // a closed connection fails here
  if (connection_->session() != session_) {
    statements_.clear();
    session_ = connection_->session();
  }
  auto found = statements_.end();
  // Rows of one shape usually follow each other, so the last statement used is checked before
  // searching the list.
  if (lastStatement_ < statements_.size() && statements_[lastStatement_].columns == set)
    found = statements_.begin() + static_cast<std::ptrdiff_t>(lastStatement_);
  else
    found = std::find_if(statements_.begin(), statements_.end(), [&](const Statement& s) { return s.columns == set; });
  if (found == statements_.end()) {
    Statement s;
    s.columns = set;
    std::vector<std::wstring> names;
    for (std::size_t i = 0; i < set.size(); ++i)
      if (set[i]) s.positions.push_back(i), names.push_back(columns_[i]);
    std::vector<CellValue> fixed;
    for (std::size_t i = 0; i < set.size(); ++i)
      if (!set[i] && fixedSet_[i]) names.push_back(columns_[i]), fixed.push_back(fixed_[i]);
    s.insert = backend.prepareAppend(table_, names, fixed);
    statements_.push_back(std::move(s));
    found = statements_.end() - 1;
  }
  lastStatement_ = static_cast<std::size_t>(found - statements_.begin());
  return *found;
}

Variant RowAppender::append(RowCells* const* rows, std::size_t count) {
  Variant key;
  for (std::size_t from = 0, to = 0; from < count; from = to) {
    // The rows that follow with the same columns set go in together.
    to = from + 1;
    while (to < count && rows[to]->sameColumns(*rows[from])) ++to;
    const Statement& statement = statementFor(rows[from]->set);
    // bound_ holds each row's set cells in positions order, one row after another, as pointers
    // into the callers' rows.
    bound_.resize((to - from) * statement.positions.size());
    const CellValue** cell = bound_.data();
    for (std::size_t r = from; r < to; ++r)
      for (std::size_t i : statement.positions) *cell++ = &rows[r]->cells[i];
    key = statement.insert->append(bound_.data(), to - from);
  }
  return key;
}

void RowAppender::clear() noexcept { unset(next_); }

void RowAppender::unset(RowCells& row) noexcept {
  // firstSet is cleared along with set so that sameColumns compares unset rows correctly.
  if (row.setCount == 0) return;
  std::fill(row.set.begin(), row.set.end(), std::uint8_t{0});
  row.setCount = 0;
  row.firstSet = 0;
}

void RowAppender::takeRow(RowCells& row) {
  shape(row);
  // After the swap, next_ holds the caller's old buffers, already shaped and unset, so the next
  // row reuses them.
  std::swap(row, next_);
}

}  // namespace orvane::ado
