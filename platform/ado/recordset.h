// Recordset: the rows of a statement or a table, read through a cursor.
//
// Cursor kinds:
// - forward-only (adOpenForwardOnly): rows are read from the database one at a time;
//   MoveFirst runs the statement again (rather than failing), RecordCount and
//   AbsolutePosition are -1, moving back fails with adErrFeatureNotAvailable;
// - static and keyset (adOpenStatic, adOpenKeyset, adOpenDynamic): every row is read at
//   open and kept; moves go anywhere; RecordCount and AbsolutePosition are known.
// A recordset opened on a table (adCmdTable, or a source that is one [name] or bare name)
// with a lock other than adLockReadOnly can AddNew, change fields and Update; the row read
// back after Update carries the values the database gave it (identity columns included).
// A SELECT whose columns all come from one table that includes its row key (an identity or
// INTEGER PRIMARY KEY column) opened with such a lock can change its rows (not add them).
// Moving with changes pending updates first, as ADO does; other statements give read-only rows.
// A forward-only recordset keeps no row but the current one, also when rows are added through
// it: the way to write many rows with bounded memory. A row it adds is read back from the
// database only when one of its fields is read or changed after Update (its identity, when
// that is the engine's row key, is known without reading).
//
// A recordset can also hold its rows in memory with no connection (built by a script, or
// read from a file saved with save()): a static cursor whose AddNew, field writes and Update
// change only the rows in memory.
//
// Failures are ComError: adErrObjectClosed after close(), adErrNoCurrentRecord when a
// field is read at EOF/BOF, the engine's error for failing statements.
// Lifetime: the recordset keeps its connection alive. Thread rules: one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ado/ado_types.h"
#include "platform/ado/backend.h"
#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/oleaut/unknown.h"

namespace orvane::ado {

class Recordset : public Unknown {
 public:
  Recordset();
  ~Recordset() override;

  // Opens source (a statement, or a table name) on an open connection.
  void open(const std::wstring& source, ComPtr<Connection> connection,
            std::int32_t cursorType = adOpenForwardOnly, std::int32_t lockType = adLockReadOnly,
            std::int32_t options = adOptionUnspecified);
  // As above on a connection of its own, opened from the string and closed with the
  // recordset.
  void open(const std::wstring& source, const std::wstring& connectionString,
            std::int32_t cursorType = adOpenForwardOnly, std::int32_t lockType = adLockReadOnly,
            std::int32_t options = adOptionUnspecified);
  // A forward-only, read-only recordset over rows a statement gave; reopen runs the
  // statement again for MoveFirst (may be empty: MoveFirst then fails).
  void attach(ComPtr<Connection> connection, std::unique_ptr<RowCursor> rows,
              std::function<std::unique_ptr<RowCursor>()> reopen, std::int32_t cursorType);

  // Rows in memory: columns and rows as given, no connection, a static cursor on the first
  // row; a lock other than adLockReadOnly lets AddNew, field writes and Update change them.
  void openInMemory(std::vector<ColumnInfo> columns, std::vector<std::vector<Variant>> rows,
                    std::int32_t lockType = adLockBatchOptimistic);
  // A column for a recordset that will be opened in memory with no rows (openAppended).
  // Only while closed: an open recordset throws adErrFeatureNotAvailable; an empty or
  // repeated name (ignoring case) throws E_INVALIDARG.
  void appendField(ColumnInfo column);
  // Opens the appended columns in memory with no rows; none appended throws
  // adErrFeatureNotAvailable.
  void openAppended(std::int32_t lockType = adLockBatchOptimistic);
  // The columns: those of the rows when open, those appended so far when closed.
  const std::vector<ColumnInfo>& columns() const noexcept { return state_->columns; }
  bool inMemory() const noexcept { return inMemory_; }

  // Writes the rows to path in the XML persistence format (xml_persistence.h), replacing
  // the file atomically: every row of a static cursor (the position is kept), the rows from
  // the current one on for forward-only. Pending changes are written first. format other
  // than adPersistXML throws adErrFeatureNotAvailable; a file that cannot be written throws
  // ComError E_FAIL with the system's text; a value its field's type cannot keep as itself (a
  // fraction in an integer field) throws, naming the field and the row, and writes nothing.
  void save(const std::wstring& path, std::int32_t format = adPersistXML);

  bool isOpen() const noexcept { return state_->open; }
  // Closes; closing a closed recordset does nothing. Pending changes are dropped.
  void close() noexcept;

  bool eof() const;
  bool bof() const;
  void moveFirst();
  void moveNext();
  void movePrevious();
  void moveLast();
  void move(std::int64_t rows);
  // Number of rows (static cursors), -1 for forward-only.
  std::int64_t recordCount() const;
  // 1-based position of the current row; adPosEOF / adPosBOF when none; -1 for forward-only.
  std::int64_t absolutePosition() const;
  // Rows kept in memory besides the current one: every row of a static cursor (those added
  // included), none for forward-only.
  std::size_t heldRowCount() const noexcept { return rows_.size(); }
  std::int32_t cursorType() const noexcept { return cursorType_; }
  std::int32_t lockType() const noexcept { return lockType_; }

  Fields& fields() const;
  // Value of a field of the current row (shortcut of fields().item(...)->value()).
  const Variant& value(const std::wstring& name) const;
  const Variant& value(std::int32_t index) const;

  // Up to rows rows (-1: all) from the current one as VT_ARRAY|VT_VARIANT, a (field, row)
  // array with lower bounds 0; the recordset ends after the last row fetched. At EOF the
  // array has zero rows.
  Variant getRows(std::int64_t rows = -1);

  void addNew();
  // Writes the pending new row or changes; nothing pending does nothing.
  void update();
  // Batch-optimistic recordsets: changes are written at once, so this writes what is pending.
  void updateBatch() { update(); }
  void cancelUpdate();

  ComPtr<Connection> activeConnection() const { return connection_; }

 private:
  void requireOpen() const;
  void setColumns(std::vector<ColumnInfo> columns, bool hiddenKey);
  void showRow(const std::vector<Variant>& full);
  void fetchForward();
  void flushPending();
  void updateInMemory();
  void openRows(std::unique_ptr<RowCursor> rows);
  void positionStatic(std::int64_t index);
  void appendForward();
  // Widens the types of the columns typed by their values with a row's (row[i + offset] is
  // column i's value).
  void typeByRow(const std::vector<Variant>& row, std::size_t offset);

  std::shared_ptr<RecordsetState> state_;
  ComPtr<Fields> fields_;
  ComPtr<Connection> connection_;
  bool ownsConnection_ = false;
  std::int32_t cursorType_ = adOpenForwardOnly;
  std::int32_t lockType_ = adLockReadOnly;
  std::wstring table_;     // set for table sources that may change
  bool hiddenKey_ = false; // the first column of the rows is the back end's row key
  int keyColumn_ = -1;     // statement rows: the visible column holding the row key
  bool canAdd_ = false;
  bool inMemory_ = false;
  std::function<std::unique_ptr<RowCursor>()> reopen_;
  // The columns whose type their values decide: those typedByValues, and declared text columns
  // of rows from a connection, which only a compound select hands numbers through (its declared
  // type is its first part's); such a column is typed by its values from its first number on.
  // typed: a value has set the column's type. Every value widens it (widenColumnByValue), so
  // that every value read from a Field reads back as itself through its type.
  struct ValueTypedColumn {
    std::size_t index;
    bool typed;
  };
  std::vector<ValueTypedColumn> valueTyped_;

  // Forward-only.
  std::unique_ptr<RowCursor> cursor_;
  std::vector<Variant> full_;  // current row as read (key included)
  bool atEnd_ = false;
  bool beforeFirst_ = false;
  // Static.
  bool isStatic_ = false;
  std::vector<std::vector<Variant>> rows_;
  std::int64_t position_ = 0;  // -1 BOF, rows_.size() EOF
  std::vector<Variant> beforeEdit_;
  std::function<void()> readBackBeforeAdd_;  // the added row's pending read-back, kept during AddNew
  // appendForward's column names for the columns set (appendChanged_), and its values.
  std::vector<bool> appendChanged_;
  std::vector<std::wstring> appendNames_;
  std::vector<Variant> appendValues_;
};

}  // namespace orvane::ado
