/*
 * Keeps an ADO-style recordset over rows from a back end, a saved XML file or appended fields. The
 * open and attach methods pick the mode: a static cursor reads every row into rows_ and moves by
 * index in position_, while a forward-only cursor keeps the RowCursor, reads one row per move, and
 * rewinds by running the source again through reopen_. Current values, columns, change flags and
 * edit mode live in a RecordsetState shared with Fields, so field reads and writes see the row
 * that the moves show. addNew or a field change starts a pending edit, which update or any later
 * move writes as an in-memory change, an insert, an update by key, or a forward append that is
 * read back later. When hiddenKey_ is set, every stored row carries the back end's row key first,
 * and showRow strips it.
 */
#include "platform/ado/recordset.h"

#include <climits>
#include <utility>

#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/xml_persistence.h"
#include "platform/oleaut/com_error.h"

namespace orvane::ado {
namespace {

// Thrown when a move starts from a position already past an end, for example moveNext at EOF or
// movePrevious at BOF.
[[noreturn]] void noCurrentRecord() {
  throw ComError(adErrNoCurrentRecord,
                 L"Either BOF or EOF is True, or the current record has been deleted.", kAdoErrorSource);
}

[[noreturn]] void notForwardOnly(const wchar_t* what) {
  throw ComError(adErrFeatureNotAvailable,
                 std::wstring(what) + L" is not possible on a forward-only recordset.", kAdoErrorSource);
}

// Characters a bare table name may hold; any character above 127 counts, so non-ASCII names pass.
bool isNameChar(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') ||
         c == L'_' || c == L'#' || c == L'$' || c == L'.' || c > 127;
}

// The table a source names: "[name]" or one bare name; "" for a statement.
std::wstring tableOf(const std::wstring& source, std::int32_t options) {
  std::wstring s = source;
  while (!s.empty() && (s.front() == L' ' || s.front() == L'\t')) s.erase(0, 1);
  while (!s.empty() && (s.back() == L' ' || s.back() == L'\t')) s.pop_back();
  // A bracketed source counts as a table only when its first ']' is its last character, so "[a]
  // [b]" is not taken here, and its '[' then fails the name check below.
  if (s.size() >= 2 && s.front() == L'[' && s.back() == L']' &&
      s.find(L']') == s.size() - 1)
    return s.substr(1, s.size() - 2);
  // adOptionUnspecified is ruled out before the bit test, so its bits never count as an option;
  // with adCmdTable or adCmdTableDirect, the trimmed source is the table name whatever it holds.
  const bool tableOption = options != adOptionUnspecified && (options & (adCmdTable | adCmdTableDirect));
  if (tableOption) return s;
  // adCmdText marks a statement; with no option, a source made only of name characters, such as
  // dbo.Orders, is a table, while "SELECT * FROM t" has spaces and is a statement.
  if (options != adOptionUnspecified && (options & adCmdText)) return {};
  for (wchar_t c : s)
    if (!isNameChar(c)) return {};
  return s;
}

}  // namespace

Recordset::Recordset() : state_(std::make_shared<RecordsetState>()) {}

// Closing here also closes the connection when the string form of open created it.
Recordset::~Recordset() { close(); }

void Recordset::requireOpen() const {
  if (!state_->open)
    throw ComError(adErrObjectClosed, L"Operation is not allowed when the recordset is closed.",
                   kAdoErrorSource);
}

void Recordset::open(const std::wstring& source, const std::wstring& connectionString,
                     std::int32_t cursorType, std::int32_t lockType, std::int32_t options) {
  // A recordset saved to a file is opened through the persistence provider (or with adCmdFile
  // and no connection): the source is the file's path.
  const bool file = (options != adOptionUnspecified && (options & adCmdFile) && connectionString.empty()) ||
                    (!connectionString.empty() &&
                     equalsAsciiNoCase(ConnectionString::parse(connectionString).get(L"Provider"), L"MSPersist"));
  // A loaded file always opens in memory; an unspecified lock becomes batch optimistic, which is
  // not read-only, so the loaded rows can be changed.
  if (file) {
    if (state_->open)
      throw ComError(E_FAIL, L"Operation is not allowed when the recordset is open.", kAdoErrorSource);
    LoadedRows loaded = loadRecordsetXml(source);
    return openInMemory(std::move(loaded.columns), std::move(loaded.rows),
                        lockType == adLockUnspecified ? adLockBatchOptimistic : lockType);
  }
  // ownsConnection_ is set only after the inner open returns, because the inner open clears it;
  // close then closes this private connection as well.
  auto connection = makeCom<Connection>();
  connection->open(connectionString);
  open(source, connection, cursorType, lockType, options);
  ownsConnection_ = true;
}

void Recordset::open(const std::wstring& source, ComPtr<Connection> connection,
                     std::int32_t cursorType, std::int32_t lockType, std::int32_t options) {
  if (state_->open)
    throw ComError(E_FAIL, L"Operation is not allowed when the recordset is open.", kAdoErrorSource);
  if (!connection || !connection->isOpen())
    throw ComError(adErrObjectClosed, L"The connection of the recordset is not open.", kAdoErrorSource);
  connection_ = connection;
  ownsConnection_ = false;
  inMemory_ = false;
  // Unspecified cursor and lock default to forward-only and read-only; every other cursor type is
  // handled as static, with all rows read at once.
  cursorType_ = cursorType == adOpenUnspecified ? adOpenForwardOnly : cursorType;
  lockType_ = lockType == adLockUnspecified ? adLockReadOnly : lockType;
  isStatic_ = cursorType_ != adOpenForwardOnly;
  Connection* const c = connection_.get();
  const std::wstring table = tableOf(source, options);
  if (!table.empty()) {
    const bool updatable = lockType_ != adLockReadOnly;
    // A hidden key is asked for only on an updatable table whose back end names a row key; rows
    // then come with that key as their first value.
    hiddenKey_ = updatable && !c->backend().rowKeyName().empty();
    table_ = updatable ? table : L"";
    state_->updatable = updatable;
    const bool key = hiddenKey_;
    // reopen_ captures the raw Connection pointer and copies of the values, not this, and
    // connection_ keeps the connection alive while reopen_ is set; close clears reopen_ before it
    // drops connection_.
    reopen_ = [c, table, key] { return c->backend().openTable(table, key); };
  } else {
    hiddenKey_ = false;
    table_.clear();
    state_->updatable = false;
    // A statement runs with no parameters and starts out read-only; the keyed-table check below
    // may still make it editable.
    reopen_ = [c, source] { return c->backend().execute(source, {}, nullptr); };
  }
  keyColumn_ = -1;
  canAdd_ = state_->updatable;
  std::unique_ptr<RowCursor> rows = reopen_();
  if (!rows) {  // an action statement: it ran, and gives no rows
    // Without rows, the recordset stays closed, because openRows never ran and so state_->open was
    // never set.
    reopen_ = nullptr;
    connection_ = nullptr;
    return;
  }
  // For a statement that is not read-only, when the cursor reports one table and a visible key
  // column in it, rows become editable by that column; canAdd_ stays false, so rows can be changed
  // but not added.
  if (table.empty() && lockType_ != adLockReadOnly) {
    const RowCursor::KeyedTable keyed = rows->keyedTable();
    if (keyed.keyColumn >= 0) {
      table_ = keyed.table;
      keyColumn_ = keyed.keyColumn;
      state_->updatable = true;
    }
  }
  openRows(std::move(rows));
  // This must follow openRows, because setColumns resets state_->keyColumn. For a forward-only
  // table with a hidden key, the visible column whose name matches the row key, ignoring ASCII
  // case, is recorded so that appendForward can fill it from the returned key.
  if (!table.empty() && hiddenKey_ && !isStatic_) {
    const std::wstring key = c->backend().rowKeyColumn(table);
    for (std::size_t i = 0; i < state_->columns.size() && !key.empty(); ++i)
      if (equalsAsciiNoCase(state_->columns[i].name, key)) state_->keyColumn = static_cast<std::int32_t>(i);
  }
}

// Wraps a cursor made elsewhere as read-only; when reopen is empty, a forward-only moveFirst
// throws instead of rerunning the source.
void Recordset::attach(ComPtr<Connection> connection, std::unique_ptr<RowCursor> rows,
                       std::function<std::unique_ptr<RowCursor>()> reopen, std::int32_t cursorType) {
  close();
  connection_ = connection;
  ownsConnection_ = false;
  inMemory_ = false;
  cursorType_ = cursorType;
  lockType_ = adLockReadOnly;
  isStatic_ = cursorType != adOpenForwardOnly;
  hiddenKey_ = false;
  keyColumn_ = -1;
  canAdd_ = false;
  table_.clear();
  state_->updatable = false;
  reopen_ = std::move(reopen);
  openRows(std::move(rows));
}

void Recordset::openInMemory(std::vector<ColumnInfo> columns, std::vector<std::vector<Variant>> rows,
                             std::int32_t lockType) {
  // close keeps the columns, and setColumns replaces them with those of the MemoryCursor.
  close();
  connection_ = nullptr;
  inMemory_ = true;
  cursorType_ = adOpenStatic;
  lockType_ = lockType == adLockUnspecified ? adLockBatchOptimistic : lockType;
  isStatic_ = true;
  hiddenKey_ = false;
  keyColumn_ = -1;
  table_.clear();
  reopen_ = nullptr;
  state_->updatable = lockType_ != adLockReadOnly;
  canAdd_ = state_->updatable;
  // Each row is padded with nulls or cut to the column count: with three columns, a row of two
  // values gains one null.
  for (auto& row : rows) row.resize(columns.size(), Variant::null());
  openRows(std::make_unique<MemoryCursor>(std::move(columns), std::move(rows)));
}

void Recordset::appendField(ColumnInfo column) {
  // Fields are gathered into state_->columns only while the recordset is closed; a name must be
  // new, ignoring ASCII case.
  if (state_->open)
    throw ComError(adErrFeatureNotAvailable, L"Fields can be appended only while the recordset is closed.",
                   kAdoErrorSource);
  if (column.name.empty()) throw ComError(E_INVALIDARG, L"A field needs a name.", kAdoErrorSource);
  for (const ColumnInfo& c : state_->columns)
    if (equalsAsciiNoCase(c.name, column.name))
      throw ComError(E_INVALIDARG, L"The recordset has a field named '" + column.name + L"' already.",
                     kAdoErrorSource);
  state_->columns.push_back(std::move(column));
  // Dropping fields_ makes setColumns build a new Fields object at the next open.
  fields_ = nullptr;
}

void Recordset::openAppended(std::int32_t lockType) {
  if (state_->columns.empty())
    throw ComError(adErrFeatureNotAvailable,
                   L"The recordset has no source and no fields: append fields before opening it.",
                   kAdoErrorSource);
  // state_->columns is passed by value, so openInMemory works on a copy while setColumns replaces
  // the original.
  openInMemory(state_->columns, {}, lockType);
}

void Recordset::save(const std::wstring& path, std::int32_t format) {
  requireOpen();
  if (format != adPersistXML)
    throw ComError(adErrFeatureNotAvailable, L"Recordsets are saved in the XML format only.", kAdoErrorSource);
  // A pending edit is written before any row is taken.
  flushPending();
  state_->settle(-1);
  std::vector<std::vector<Variant>> rows;
  if (isStatic_) {
    rows.reserve(rows_.size());
    // Static rows lose the hidden key, so the file holds only visible columns.
    const std::size_t offset = hiddenKey_ ? 1 : 0;
    for (const auto& full : rows_)
      rows.emplace_back(full.begin() + static_cast<std::ptrdiff_t>(std::min(offset, full.size())), full.end());
  } else {
    // A forward-only recordset saves only the rows from the current one to the end, and is left at
    // EOF; rows already passed are not in the file.
    while (!eof()) {
      rows.push_back(state_->current);
      fetchForward();
    }
  }
  saveRecordsetXml(path, state_->columns, rows);
}

void Recordset::setColumns(std::vector<ColumnInfo> columns, bool hiddenKey) {
  // With a hidden key, the cursor's first column is the key and is left out of the visible
  // columns.
  if (hiddenKey && !columns.empty()) columns.erase(columns.begin());
  // An existing Fields object is reused only when the column count has not changed; otherwise a
  // new one is made over the shared state_.
  const bool same = fields_ && columns.size() == state_->columns.size();
  state_->columns = std::move(columns);
  state_->changed.assign(state_->columns.size(), false);
  state_->current.assign(state_->columns.size(), Variant::null());
  state_->keyColumn = -1;
  state_->readBack = nullptr;
  valueTyped_.clear();
  // Watched columns are those already typed by their values, plus declared text columns of
  // back-end rows; in-memory text columns keep their declared type.
  for (std::size_t i = 0; i < state_->columns.size(); ++i)
    if (state_->columns[i].typedByValues || (!inMemory_ && isTextType(state_->columns[i].type)))
      valueTyped_.push_back({i, false});
  if (!same) fields_ = makeCom<Fields>(state_);
}

void Recordset::typeByRow(const std::vector<Variant>& row, std::size_t offset) {
  for (ValueTypedColumn& watched : valueTyped_) {
    const std::size_t at = watched.index + offset;
    // offset skips the hidden key of a full row; nulls and empty values give no type information
    // and are passed over.
    if (at >= row.size()) continue;
    const Variant& value = row[at].deref();
    if (value.isEmptyOrNull()) continue;
    ColumnInfo& column = state_->columns[watched.index];
    // A declared text column that receives a number is typed by its values from then on; a text
    // value leaves the declared type standing.
    if (!column.typedByValues) {
      const VarType vt = value.vt();
      const bool number = vt == VT_I2 || vt == VT_I4 || vt == VT_I8 || vt == VT_R4 || vt == VT_R8;
      if (!number) {  // a text of a declared text column: the type holds it
        watched.typed = true;
        continue;
      }
      column.typedByValues = true;
    }
    // watched.typed tells widenColumnByValue whether this column has already seen a value.
    widenColumnByValue(column, value, watched.typed);
    watched.typed = true;
  }
}

void Recordset::openRows(std::unique_ptr<RowCursor> rows) {
  setColumns(rows->columns(), hiddenKey_);
  state_->open = true;
  state_->edit = RecordsetState::Edit::None;
  rows_.clear();
  // A static recordset reads every row now and releases the cursor, so no back-end statement stays
  // open between moves.
  if (isStatic_) {
    std::vector<Variant> row;
    while (rows->next(row)) rows_.push_back(row);
    cursor_.reset();
    // Every row is read: each column typed by its values takes a type that holds them all.
    if (!valueTyped_.empty())
      for (const auto& full : rows_) typeByRow(full, hiddenKey_ ? 1 : 0);
    // On an empty result, index 0 is past the end, so both eof and bof report true.
    positionStatic(0);
  } else {
    // A forward-only recordset keeps the cursor and reads its first row right away.
    cursor_ = std::move(rows);
    fetchForward();
  }
}

void Recordset::showRow(const std::vector<Variant>& full) {
  const std::size_t offset = hiddenKey_ ? 1 : 0;
  // min(offset, full.size()) keeps the start inside the row, so a row shorter than the offset
  // shows as all nulls after the resize.
  state_->current.assign(full.begin() + static_cast<std::ptrdiff_t>(std::min(offset, full.size())), full.end());
  state_->current.resize(state_->columns.size(), Variant::null());
}

void Recordset::fetchForward() {
  // A pending read-back belongs to the row being left, so it is dropped.
  state_->readBack = nullptr;
  bool got;
  if (hiddenKey_) {
    // With a hidden key, the full row is kept in full_ for update's key, and only its visible part
    // is shown.
    got = cursor_->next(full_);
    if (got) showRow(full_);
  } else {
    got = cursor_->next(state_->current);
  }
  atEnd_ = !got;
  state_->hasRow = got;
  if (got && !valueTyped_.empty()) typeByRow(state_->current, 0);
}

void Recordset::positionStatic(std::int64_t index) {
  const auto size = static_cast<std::int64_t>(rows_.size());
  // Clamps the index to the range -1 to size: -1 is before the first row and size is past the
  // last. With three rows, index 5 becomes 3 and no row is current.
  position_ = std::max<std::int64_t>(-1, std::min(index, size));
  state_->hasRow = position_ >= 0 && position_ < size;
  if (state_->hasRow)
    showRow(rows_[static_cast<std::size_t>(position_)]);
  else
    state_->current.assign(state_->columns.size(), Variant::null());
}

void Recordset::close() noexcept {
  // Never throws, and a pending edit is discarded, not written. Columns and fields_ are kept, so
  // fields appended before open still stand.
  state_->open = false;
  state_->hasRow = false;
  state_->edit = RecordsetState::Edit::None;
  state_->readBack = nullptr;
  readBackBeforeAdd_ = nullptr;
  cursor_.reset();
  rows_.clear();
  reopen_ = nullptr;
  if (connection_ && ownsConnection_) connection_->close();
  connection_ = nullptr;
  ownsConnection_ = false;
  inMemory_ = false;
}

bool Recordset::eof() const {
  requireOpen();
  // While a new row is pending, EOF reads false.
  if (state_->edit == RecordsetState::Edit::Adding) return false;
  return isStatic_ ? position_ >= static_cast<std::int64_t>(rows_.size()) : atEnd_;
}

bool Recordset::bof() const {
  requireOpen();
  // Static BOF holds before the first row and also on any empty recordset.
  if (isStatic_) return position_ < 0 || rows_.empty();
  return atEnd_ && beforeFirst_;
}

void Recordset::flushPending() {
  if (state_->edit != RecordsetState::Edit::None) update();
}

void Recordset::moveFirst() {
  requireOpen();
  flushPending();
  if (isStatic_) return positionStatic(0);
  if (!reopen_) notForwardOnly(L"MoveFirst");
  // Forward-only rows cannot be rewound: the statement runs again. Until it has, no row is
  // current, so a statement that fails to run again leaves the recordset at its end.
  cursor_.reset();
  atEnd_ = true;
  state_->hasRow = false;
  cursor_ = reopen_();
  // A rerun that yields no rows is reported as a rewind that is not possible.
  if (!cursor_) notForwardOnly(L"MoveFirst");
  fetchForward();
}

void Recordset::moveNext() {
  requireOpen();
  flushPending();
  if (isStatic_) {
    // Stepping from the last row reaches EOF without throwing (with three rows, from 2 to 3); only
    // a step from EOF throws.
    if (position_ >= static_cast<std::int64_t>(rows_.size())) noCurrentRecord();
    return positionStatic(position_ + 1);
  }
  if (atEnd_) noCurrentRecord();
  fetchForward();
}

void Recordset::movePrevious() {
  requireOpen();
  flushPending();
  if (!isStatic_) notForwardOnly(L"MovePrevious");
  // From the first row this reaches BOF at -1; from BOF it throws.
  if (position_ < 0) noCurrentRecord();
  positionStatic(position_ - 1);
}

void Recordset::moveLast() {
  requireOpen();
  flushPending();
  if (!isStatic_) notForwardOnly(L"MoveLast");
  // On an empty recordset this goes to 0, which is both BOF and EOF.
  positionStatic(rows_.empty() ? 0 : static_cast<std::int64_t>(rows_.size()) - 1);
}

void Recordset::move(std::int64_t rows) {
  requireOpen();
  flushPending();
  // Static moves clamp instead of throwing: move(10) from row 0 of three rows lands at EOF.
  if (isStatic_) return positionStatic(position_ + rows);
  if (rows < 0) notForwardOnly(L"Moving back");
  // Forward moves are repeated moveNext calls, so passing the end throws only after the rows
  // before it have been read.
  for (std::int64_t i = 0; i < rows; ++i) moveNext();
}

std::int64_t Recordset::recordCount() const {
  requireOpen();
  return isStatic_ ? static_cast<std::int64_t>(rows_.size()) : -1;
}

std::int64_t Recordset::absolutePosition() const {
  requireOpen();
  if (!isStatic_) return -1;
  if (position_ < 0 || rows_.empty()) return adPosBOF;
  if (position_ >= static_cast<std::int64_t>(rows_.size())) return adPosEOF;
  // The position is 1-based: the row at index 0 reports 1.
  return position_ + 1;
}

Fields& Recordset::fields() const {
  requireOpen();
  return *fields_;
}

const Variant& Recordset::value(const std::wstring& name) const {
  return fields().item(name)->value();
}

const Variant& Recordset::value(std::int32_t index) const { return fields().item(index)->value(); }

Variant Recordset::getRows(std::int64_t rows) {
  requireOpen();
  flushPending();
  state_->settle(-1);
  std::vector<std::vector<Variant>> picked;
  // Takes rows from the current one onward, up to the given count, or all of them when the count
  // is negative, and advances past each one without throwing at the end.
  while ((rows < 0 || static_cast<std::int64_t>(picked.size()) < rows) && !eof()) {
    picked.push_back(state_->current);
    if (isStatic_)
      positionStatic(position_ + 1);
    else
      fetchForward();
  }
  const auto columns = static_cast<std::int64_t>(state_->columns.size());
  // The array is indexed column first: two columns by three rows gives a 2×3 matrix, and picked
  // row r, column c goes to (c, r).
  SafeArray array = SafeArray::matrix(columns, static_cast<std::int64_t>(picked.size()));
  for (std::size_t r = 0; r < picked.size(); ++r)
    for (std::int64_t c = 0; c < columns; ++c)
      array.at({c, static_cast<std::int64_t>(r)}) = std::move(picked[r][static_cast<std::size_t>(c)]);
  return Variant::fromArray(std::move(array));
}

void Recordset::addNew() {
  requireOpen();
  // canAdd_ is false for read-only recordsets, for statements (even keyed ones) and for attached
  // cursors.
  if (!canAdd_)
    throw ComError(adErrFeatureNotAvailable,
                   L"The recordset cannot be changed: it was opened read-only or not on a table.",
                   kAdoErrorSource);
  flushPending();
  // The row and any read-back in force are set aside so that cancelUpdate can restore them; the
  // new row starts as all nulls, with no field marked changed.
  beforeEdit_ = state_->current;
  readBackBeforeAdd_ = std::exchange(state_->readBack, nullptr);
  state_->current.assign(state_->columns.size(), Variant::null());
  state_->changed.assign(state_->columns.size(), false);
  state_->hasRow = true;
  state_->edit = RecordsetState::Edit::Adding;
}

void Recordset::update() {
  requireOpen();
  if (state_->edit == RecordsetState::Edit::None) return;
  // A forward-only add to a table with a hidden key goes through appendForward, which defers
  // reading the stored row.
  if (state_->edit == RecordsetState::Edit::Adding && !inMemory_ && !isStatic_ && hiddenKey_) {
    readBackBeforeAdd_ = nullptr;
    appendForward();
    state_->changed.assign(state_->columns.size(), false);
    state_->edit = RecordsetState::Edit::None;
    return;
  }
  std::vector<std::wstring> names;
  std::vector<Variant> values;
  for (std::size_t i = 0; i < state_->columns.size(); ++i)
    if (state_->changed[i]) names.push_back(state_->columns[i].name), values.push_back(state_->current[i]);
  // In memory the whole current row is stored, so the gathered names and values go unused.
  if (inMemory_) return updateInMemory();
  Backend& backend = connection_->backend();
  if (state_->edit == RecordsetState::Edit::Adding) {
    readBackBeforeAdd_ = nullptr;
    // The row returned by insertRow is handled as a full row, hidden key included; a static
    // recordset appends it and moves to it, while a forward-only one makes it current.
    if (std::vector<Variant> full = backend.insertRow(table_, names, values); isStatic_) {
      rows_.push_back(std::move(full));
      positionStatic(static_cast<std::int64_t>(rows_.size()) - 1);
    } else {
      full_ = std::move(full);
      showRow(full_);
      state_->hasRow = true;
    }
  } else {
    std::vector<Variant>& stored = isStatic_ ? rows_[static_cast<std::size_t>(position_)] : full_;
    const std::size_t offset = hiddenKey_ ? 1 : 0;
    // Without a hidden key, only a visible key column found through keyedTable makes a row
    // changeable.
    if (!hiddenKey_ && keyColumn_ < 0)
      throw ComError(adErrFeatureNotAvailable, L"Rows of this recordset cannot be changed.", kAdoErrorSource);
    // fetchForward does not fill full_ when there is no hidden key, so the current values are
    // copied in to supply the key.
    if (!isStatic_ && !hiddenKey_) stored = state_->current;  // forward rows are not kept
    const Variant key = hiddenKey_ ? stored[0] : stored[static_cast<std::size_t>(keyColumn_)];
    backend.updateRow(table_, key, names, values);
    // This runs only after updateRow returns, so when it throws the edit stays pending and the
    // stored row is unchanged.
    stored.resize(state_->columns.size() + offset);
    for (std::size_t i = 0; i < state_->columns.size(); ++i) stored[i + offset] = state_->current[i];
  }
  state_->changed.assign(state_->columns.size(), false);
  state_->edit = RecordsetState::Edit::None;
}

void Recordset::appendForward() {
  // The names repeat from row to row: they are made again only when other columns were set.
  if (appendChanged_ != state_->changed) {
    appendChanged_ = state_->changed;
    appendNames_.clear();
    for (std::size_t i = 0; i < state_->columns.size(); ++i)
      if (state_->changed[i]) appendNames_.push_back(state_->columns[i].name);
  }
  // The values move into the statement: nothing reads them before the row is read back.
  appendValues_.clear();
  for (std::size_t i = 0; i < state_->columns.size(); ++i)
    if (state_->changed[i]) appendValues_.push_back(std::move(state_->current[i]));
  Variant key;
  try {
    key = connection_->backend().appendRow(table_, appendNames_, appendValues_);
  } catch (...) {
    // The row stays pending as it was, for the caller to mend or cancel.
    for (std::size_t i = 0, j = 0; i < state_->columns.size(); ++i)
      if (state_->changed[i]) state_->current[i] = std::move(appendValues_[j++]);
    throw;
  }
  // Until a field is read the row is not known; the key column is the key itself, typed as
  // the column's values are read.
  full_.resize(state_->columns.size() + 1);
  full_[0] = key;
  const std::int32_t keyColumn = state_->keyColumn;
  // When the key is also a visible column, it is filled from the returned key: key 42 in a column
  // that is not adBigInt becomes the int32 42, and a value beyond the int32 range stays 64-bit.
  if (keyColumn >= 0) {
    const Variant& k = key.deref();
    const std::int64_t v = k.vt() == VT_I8 ? k.i8() : k.vt() == VT_I4 ? k.i4() : 0;
    const bool narrow = state_->columns[static_cast<std::size_t>(keyColumn)].type != adBigInt &&
                        v >= INT32_MIN && v <= INT32_MAX;
    state_->current[static_cast<std::size_t>(keyColumn)] =
        narrow ? Variant(static_cast<std::int32_t>(v)) : Variant(v);
  }
  // full_ holds the key, then the current values, so a later update finds the key at full_[0].
  for (std::size_t i = 0; i < state_->columns.size(); ++i) full_[i + 1] = state_->current[i];
  state_->hasRow = true;
  // The closure captures this; when run, it replaces full_ with the stored row and shows it.
  // fetchForward and close clear it, and addNew sets it aside.
  state_->readBack = [this] {
    full_ = connection_->backend().readRow(table_, full_[0]);
    showRow(full_);
  };
}

void Recordset::updateInMemory() {
  // An add appends the row and moves to it; an edit overwrites the row at position_.
  if (state_->edit == RecordsetState::Edit::Adding) {
    rows_.push_back(state_->current);
    positionStatic(static_cast<std::int64_t>(rows_.size()) - 1);
  } else {
    rows_[static_cast<std::size_t>(position_)] = state_->current;
  }
  state_->changed.assign(state_->columns.size(), false);
  state_->edit = RecordsetState::Edit::None;
}

void Recordset::cancelUpdate() {
  requireOpen();
  if (state_->edit == RecordsetState::Edit::Adding) {
    // Cancelling an add restores the row and read-back saved by addNew, and recomputes hasRow from
    // the position or from atEnd_.
    state_->current = beforeEdit_;
    state_->readBack = std::move(readBackBeforeAdd_);
    readBackBeforeAdd_ = nullptr;
    state_->hasRow = isStatic_ ? (position_ >= 0 && position_ < static_cast<std::int64_t>(rows_.size()))
                               : !atEnd_;
  } else if (state_->edit == RecordsetState::Edit::Editing) {
    // Cancelling an edit shows the stored static row again, or the kept full_ when there is a
    // hidden key, which drops the typed values.
    if (isStatic_) positionStatic(position_); else if (hiddenKey_) showRow(full_);
  }
  state_->changed.assign(state_->columns.size(), false);
  state_->edit = RecordsetState::Edit::None;
}

}  // namespace orvane::ado
