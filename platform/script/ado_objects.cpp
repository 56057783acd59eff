/*
 * Wraps platform/ado connections, recordsets and commands in Dispatch objects that scripts can
 * call: createAdoObject turns a ProgID into a new shell, and each shell's member table maps script
 * names and dispatch ids to methods that forward to the ado object it holds. A Recordset or
 * Command takes its active connection either as a Connection shell, which connectionObjectOf
 * unwraps to the shared ado connection, or as a connection string. Execute results from Connection
 * and Command pass through recordsetResult, so a script always gets a Recordset. A Recordset
 * stores cursor, lock and connection choices and applies them only when Open runs.
 */
#include "platform/script/ado_objects.h"

#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "platform/com/dispatch_object.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/text_case.h"

namespace orvane {
namespace {

using ado::adOptionUnspecified;

// Optional arguments the script left out arrive as VT_ERROR, and an Empty argument counts as left
// out as well; deref first follows a by-reference argument to its target.
bool isMissing(const Variant& v) { return v.deref().vt() == VT_ERROR || v.deref().isEmpty(); }

class AdoRecordset;
// Declared here because AdoRecordset::setActiveConnection calls it before its definition, which
// comes after both shells.
ComPtr<ado::Connection> connectionObjectOf(const Variant& value);

// Owns a fresh ado connection by default, or shares one handed in through scriptableConnection;
// string_ holds the connection string given while the connection is closed.
class AdoConnection : public DispatchObject<AdoConnection> {
 public:
  explicit AdoConnection(ComPtr<ado::Connection> connection = makeCom<ado::Connection>())
      : connection_(std::move(connection)) {}

  // Dispatch ids are fixed per member; the braces list default values for trailing arguments, and
  // -1 for options reaches ado as "unspecified".
  static MemberTable<AdoConnection> members() {
    return MemberTable<AdoConnection>()
        .method(L"Open", 1, &AdoConnection::open,
                {Variant::missing(), Variant::missing(), Variant::missing(), Variant(std::int32_t{-1})})
        .method(L"Close", 2, &AdoConnection::close)
        .method(L"Execute", 3, &AdoConnection::execute, {Variant::missing(), Variant(std::int32_t{-1})})
        .property(L"ConnectionString", 4, &AdoConnection::connectionString, &AdoConnection::setConnectionString)
        .get(L"State", 5, &AdoConnection::state)
        .property(L"CommandTimeout", 6, &AdoConnection::commandTimeout, &AdoConnection::setCommandTimeout)
        .property(L"ConnectionTimeout", 7, &AdoConnection::connectionTimeout, &AdoConnection::setConnectionTimeout);
  }

  void open(const Variant& text, const Variant& user, const Variant& password, std::int32_t options) {
    // A string given to Open replaces the stored one and stays stored, so a later Open without
    // arguments reuses it.
    if (!isMissing(text)) string_ = toText(text);
    connection_->open(string_, isMissing(user) ? L"" : toText(user), isMissing(password) ? L"" : toText(password),
                      options);
  }
  void close() { connection_->close(); }
  Variant execute(const std::wstring& text, const Variant&, std::int32_t options);
  // While open, the connection reports its own string; while closed, the stored text is returned
  // after ado::maskSecrets.
  std::wstring connectionString() const {
    return connection_->isOpen() ? connection_->connectionString() : ado::maskSecrets(string_);
  }
  void setConnectionString(const std::wstring& text) { string_ = text; }
  // Script constants: 1 is adStateOpen, 0 is adStateClosed.
  std::int32_t state() const { return connection_->isOpen() ? 1 : 0; }
  std::int32_t commandTimeout() const { return connection_->commandTimeout(); }
  void setCommandTimeout(std::int32_t seconds) { connection_->setCommandTimeout(seconds); }
  std::int32_t connectionTimeout() const { return connection_->connectionTimeout(); }
  void setConnectionTimeout(std::int32_t seconds) { connection_->setConnectionTimeout(seconds); }

  // The unwrapping path used by connectionObjectOf and connectionBehind.
  const ComPtr<ado::Connection>& connection() const { return connection_; }

 private:
  ComPtr<ado::Connection> connection_;
  std::wstring string_;
};

// Forwards every member to the ado field; Value has dispatch id 0, so it is the default member and
// rs("name") yields the value.
class AdoField : public DispatchObject<AdoField> {
 public:
  explicit AdoField(ComPtr<ado::Field> field) : field_(std::move(field)) {}
  static MemberTable<AdoField> members() {
    return MemberTable<AdoField>()
        .property(L"Value", 0, &AdoField::value, &AdoField::setValue)
        .get(L"Name", 1, &AdoField::name)
        .get(L"Type", 2, &AdoField::type)
        .get(L"DefinedSize", 3, &AdoField::definedSize)
        .get(L"Precision", 4, &AdoField::precision)
        .get(L"NumericScale", 5, &AdoField::numericScale)
        .get(L"Attributes", 6, &AdoField::attributes);
  }
  Variant value() const { return field_->value(); }
  void setValue(const Variant& v) { field_->setValue(v); }
  std::wstring name() const { return field_->name(); }
  std::int32_t type() const { return field_->type(); }
  std::int32_t definedSize() const { return field_->definedSize(); }
  std::int32_t precision() const { return field_->precision(); }
  std::int32_t numericScale() const { return field_->numericScale(); }
  std::int32_t attributes() const { return field_->attributes(); }

 private:
  ComPtr<ado::Field> field_;
};

// Holds the recordset rather than a fields collection, so each call sees the recordset's current
// columns, before and after Open.
class AdoFields : public DispatchObject<AdoFields> {
 public:
  explicit AdoFields(ComPtr<ado::Recordset> recordset) : recordset_(std::move(recordset)) {}
  static MemberTable<AdoFields> members() {
    return MemberTable<AdoFields>()
        .get(L"Item", 0, &AdoFields::item)
        .get(L"Count", 1, &AdoFields::count)
        .method(L"Append", 2, &AdoFields::append, {Variant(std::int32_t{0}), Variant(std::int32_t{-1})});
  }
  ComPtr<AdoField> item(const Variant& index) const {
    const Variant& i = index.deref();
    ado::Fields& fields = recordset_->fields();
    // A string index looks a field up by name; any other index is converted to an int32 ordinal.
    // An unknown name or ordinal is reported by ado::Fields.
    return makeCom<AdoField>(i.vt() == VT_BSTR ? fields.item(i.bstr()) : fields.item(toInt32(i)));
  }
  std::int32_t count() const {
    // Closed, the count is the columns appended so far. For example, two Append calls before Open
    // give 2.
    return recordset_->isOpen() ? recordset_->fields().count() : static_cast<std::int32_t>(recordset_->columns().size());
  }
  void append(const std::wstring& name, std::int32_t type, std::int32_t definedSize, std::int32_t attributes) {
    ado::ColumnInfo column;
    column.name = name;
    column.type = type;
    column.definedSize = definedSize;
    // Omitted attributes (-1) mean nullable; otherwise either nullable flag makes the column
    // nullable, so Append("Id", adInteger, 0, 0) creates a column that refuses nulls.
    column.nullable = attributes == -1 || (attributes & (ado::adFldIsNullable | ado::adFldMayBeNull)) != 0;
    recordset_->appendField(std::move(column));
  }

 private:
  ComPtr<ado::Recordset> recordset_;
};

// A standalone value holder with no ado object behind it; Command.Execute copies its type,
// direction and value into the command's bound parameters.
class AdoParameter : public DispatchObject<AdoParameter> {
 public:
  static MemberTable<AdoParameter> members() {
    return MemberTable<AdoParameter>()
        .property(L"Value", 0, &AdoParameter::value, &AdoParameter::setValue)
        .property(L"Name", 1, &AdoParameter::name, &AdoParameter::setName)
        .property(L"Type", 2, &AdoParameter::type, &AdoParameter::setType)
        .property(L"Direction", 3, &AdoParameter::direction, &AdoParameter::setDirection)
        .property(L"Size", 4, &AdoParameter::size, &AdoParameter::setSize);
  }
  Variant value() const { return value_; }
  // Stores the dereferenced value, so a by-reference argument gives its current value instead of a
  // reference to the script variable.
  void setValue(const Variant& v) { value_ = v.deref(); }
  std::wstring name() const { return name_; }
  void setName(const std::wstring& n) { name_ = n; }
  std::int32_t type() const { return type_; }
  void setType(std::int32_t t) { type_ = t; }
  std::int32_t direction() const { return direction_; }
  void setDirection(std::int32_t d) {
    // Any direction other than input throws before assignment, so direction_ always stays
    // adParamInput.
    if (d != ado::adParamInput)
      throw ComError(ado::adErrFeatureNotAvailable, L"Only input parameters are supported.", ado::kAdoErrorSource);
    direction_ = d;
  }
  std::int32_t size() const { return size_; }
  void setSize(std::int32_t s) { size_ = s; }

 private:
  Variant value_;
  std::wstring name_;
  std::int32_t type_ = ado::adEmpty;
  std::int32_t direction_ = ado::adParamInput;
  std::int32_t size_ = 0;
};

class AdoParameters : public DispatchObject<AdoParameters> {
 public:
  static MemberTable<AdoParameters> members() {
    return MemberTable<AdoParameters>()
        .get(L"Item", 0, &AdoParameters::item)
        .get(L"Count", 1, &AdoParameters::count)
        .method(L"Append", 2, &AdoParameters::append);
  }
  ComPtr<AdoParameter> item(const Variant& index) const {
    const Variant& i = index.deref();
    // Name lookup ignores case and returns the first parameter with that name; later duplicates
    // cannot be reached by name.
    if (i.vt() == VT_BSTR) {
      for (const auto& p : items_)
        if (compareTextNoCase(p->name(), i.bstr()) == 0) return p;
    } else {
      const std::int32_t n = toInt32(i);
      // Ordinals run from 0 to count-1; with two parameters, Item(2) or Item(-1) falls through to
      // adErrItemNotFound.
      if (n >= 0 && n < count()) return items_[static_cast<std::size_t>(n)];
    }
    throw ComError(ado::adErrItemNotFound, L"Item cannot be found in the collection corresponding to the requested name or ordinal.",
                   ado::kAdoErrorSource);
  }
  std::int32_t count() const { return static_cast<std::int32_t>(items_.size()); }
  void append(ComPtr<AdoParameter> parameter) {
    // A null pointer throws E_INVALIDARG instead of being stored.
    if (!parameter) throw ComError(E_INVALIDARG, L"Only a Parameter can be appended.", ado::kAdoErrorSource);
    items_.push_back(std::move(parameter));
  }
  const std::vector<ComPtr<AdoParameter>>& items() const { return items_; }

 private:
  std::vector<ComPtr<AdoParameter>> items_;
};

// Keeps the requested cursor type, lock type and connection until Open. fields_ shares recordset_,
// so the Fields collection stays valid across Close and reopen.
class AdoRecordset : public DispatchObject<AdoRecordset> {
 public:
  explicit AdoRecordset(ComPtr<ado::Recordset> recordset = makeCom<ado::Recordset>())
      : recordset_(std::move(recordset)), fields_(makeCom<AdoFields>(recordset_)) {}

  // UpdateBatch is bound to the same update method as Update.
  static MemberTable<AdoRecordset> members() {
    const Variant missing = Variant::missing();
    const Variant unspecified(std::int32_t{-1});
    return MemberTable<AdoRecordset>()
        .get(L"Fields", 0, &AdoRecordset::fields, {missing})
        .method(L"Open", 1, &AdoRecordset::open, {missing, missing, unspecified, unspecified, unspecified})
        .method(L"Close", 2, &AdoRecordset::close)
        .get(L"EOF", 3, &AdoRecordset::eof)
        .get(L"BOF", 4, &AdoRecordset::bof)
        .method(L"MoveNext", 5, &AdoRecordset::moveNext)
        .method(L"MovePrevious", 6, &AdoRecordset::movePrevious)
        .method(L"MoveFirst", 7, &AdoRecordset::moveFirst)
        .method(L"MoveLast", 8, &AdoRecordset::moveLast)
        .method(L"Move", 9, &AdoRecordset::move)
        .get(L"RecordCount", 10, &AdoRecordset::recordCount)
        .get(L"AbsolutePosition", 11, &AdoRecordset::absolutePosition)
        .get(L"State", 12, &AdoRecordset::state)
        .method(L"AddNew", 13, &AdoRecordset::addNew)
        .method(L"Update", 14, &AdoRecordset::update)
        .method(L"UpdateBatch", 15, &AdoRecordset::update)
        .method(L"CancelUpdate", 16, &AdoRecordset::cancelUpdate)
        .method(L"GetRows", 17, &AdoRecordset::getRows, {unspecified})
        .method(L"Save", 18, &AdoRecordset::save, {Variant(std::int32_t{ado::adPersistXML})})
        .property(L"ActiveConnection", 19, &AdoRecordset::activeConnection, &AdoRecordset::setActiveConnection)
        .property(L"CursorType", 20, &AdoRecordset::cursorType, &AdoRecordset::setCursorType)
        .property(L"LockType", 21, &AdoRecordset::lockType, &AdoRecordset::setLockType);
  }

  // rs.Fields is the collection; rs("name") (the default member with an index) is the field.
  Variant fields(const Variant& index) const {
    // With no index, Fields returns the collection; with an index it returns the item, which is
    // how rs("name") reaches a field.
    if (index.deref().vt() == VT_ERROR) return Variant::fromDispatch(ComPtr<Unknown>(fields_));
    return Variant::fromDispatch(ComPtr<Unknown>(fields_->item(index)));
  }

  void open(const Variant& source, const Variant& connection, std::int32_t cursor, std::int32_t lock,
            std::int32_t options) {
    // A connection given to Open replaces any earlier ActiveConnection, just as assigning the
    // property does.
    if (!isMissing(connection)) setActiveConnection(connection);
    // -1 means the argument was omitted, so the earlier property setting stays in effect.
    if (cursor != -1) cursorType_ = cursor;
    // lockChosen_ records that the script picked a lock type, either here or through LockType.
    if (lock != -1) lockType_ = lock, lockChosen_ = true;
    // Fields appended by the script: rows it will add, so changeable unless it asked otherwise.
    if (isMissing(source)) return recordset_->openAppended(lockChosen_ ? lockType_ : ado::adLockBatchOptimistic);
    const std::wstring text = toText(source);
    // A Connection object takes precedence; otherwise the recordset opens with the stored string,
    // which may be empty.
    if (connection_)
      return recordset_->open(text, connection_, cursorType_, lockType_, options);
    recordset_->open(text, connectionString_, cursorType_, lockType_, options);
  }
  void close() { recordset_->close(); }
  bool eof() const { return recordset_->eof(); }
  bool bof() const { return recordset_->bof(); }
  void moveNext() { recordset_->moveNext(); }
  void movePrevious() { recordset_->movePrevious(); }
  void moveFirst() { recordset_->moveFirst(); }
  void moveLast() { recordset_->moveLast(); }
  void move(std::int32_t rows) { recordset_->move(rows); }
  std::int32_t recordCount() const { return static_cast<std::int32_t>(recordset_->recordCount()); }
  std::int32_t absolutePosition() const { return static_cast<std::int32_t>(recordset_->absolutePosition()); }
  std::int32_t state() const { return recordset_->isOpen() ? 1 : 0; }
  void addNew() { recordset_->addNew(); }
  void update() { recordset_->update(); }
  void cancelUpdate() { recordset_->cancelUpdate(); }
  Variant getRows(std::int32_t rows) { return recordset_->getRows(rows); }
  void save(const std::wstring& path, std::int32_t format) { recordset_->save(path, format); }
  // Checks three sources in order: the connection the open recordset uses, the stored Connection
  // object, then the stored string; with none of them it returns Empty. Each call wraps the shared
  // connection in a new shell.
  Variant activeConnection() const {
    if (ComPtr<ado::Connection> c = recordset_->activeConnection())
      return Variant::fromDispatch(ComPtr<Unknown>(makeCom<AdoConnection>(c)));
    if (connection_) return Variant::fromDispatch(ComPtr<Unknown>(makeCom<AdoConnection>(connection_)));
    return connectionString_.empty() ? Variant() : Variant(connectionString_);
  }
  void setActiveConnection(const Variant& value) {
    connection_ = connectionObjectOf(value);
    // Parsed as (connection_ || empty-or-null) ? "" : text. A Connection object clears the string,
    // Empty or Null clears both, and anything else is kept as connection text.
    connectionString_ = connection_ || value.deref().isEmptyOrNull() ? L"" : toText(value);
  }
  // Open, the recordset reports the cursor it actually has; closed, the requested value is
  // returned.
  std::int32_t cursorType() const { return recordset_->isOpen() ? recordset_->cursorType() : cursorType_; }
  void setCursorType(std::int32_t t) { cursorType_ = t; }
  // Same rule as cursorType for the lock type.
  std::int32_t lockType() const { return recordset_->isOpen() ? recordset_->lockType() : lockType_; }
  void setLockType(std::int32_t t) { lockType_ = t, lockChosen_ = true; }

  const ComPtr<ado::Recordset>& recordset() const { return recordset_; }

 private:
  ComPtr<ado::Recordset> recordset_;
  ComPtr<AdoFields> fields_;
  ComPtr<ado::Connection> connection_;
  std::wstring connectionString_;
  // Unless set, a recordset opens forward-only and read-only; Open with no source is the only
  // exception.
  std::int32_t cursorType_ = ado::adOpenForwardOnly;
  std::int32_t lockType_ = ado::adLockReadOnly;
  bool lockChosen_ = false;
};

// The connection of a Connection object given as an active connection; null for a connection
// string (or nothing); ComError DISP_E_TYPEMISMATCH for another kind of object.
ComPtr<ado::Connection> connectionObjectOf(const Variant& value) {
  const Variant& v = value.deref();
  // A value that is not an object is treated as a connection string, or as nothing, so the caller
  // gets null.
  if (v.vt() != VT_DISPATCH && v.vt() != VT_UNKNOWN) return nullptr;
  // Only a Connection shell qualifies. A Recordset or any other object fails queryObject and
  // throws DISP_E_TYPEMISMATCH.
  ComPtr<AdoConnection> c = queryObject<AdoConnection>(dispatchOf(v));
  if (!c)
    throw ComError(DISP_E_TYPEMISMATCH, L"The active connection must be a Connection or a connection string.",
                   ado::kAdoErrorSource);
  return c->connection();
}

// A null result means the statement returned no rows. It becomes a new, unopened recordset whose
// State is 0.
Variant recordsetResult(ComPtr<ado::Recordset> rows) {
  // Statements without rows give a closed recordset, as callers may test its State.
  return Variant::fromDispatch(ComPtr<Unknown>(makeCom<AdoRecordset>(rows ? rows : makeCom<ado::Recordset>())));
}

// The recordsAffected argument is accepted but ignored, and the command runs without a recordset
// of its own (nullptr).
Variant AdoConnection::execute(const std::wstring& text, const Variant&, std::int32_t options) {
  return recordsetResult(connection_->execute(text, nullptr, options));
}

// Wraps an ado command. CommandType, CommandTimeout and Prepared are stored and read back here but
// are not handed to the ado command by Execute.
class AdoCommand : public DispatchObject<AdoCommand> {
 public:
  static MemberTable<AdoCommand> members() {
    const Variant missing = Variant::missing();
    return MemberTable<AdoCommand>()
        .property(L"ActiveConnection", 1, &AdoCommand::activeConnection, &AdoCommand::setActiveConnection)
        .property(L"CommandText", 2, &AdoCommand::commandText, &AdoCommand::setCommandText)
        .property(L"CommandType", 3, &AdoCommand::commandType, &AdoCommand::setCommandType)
        .property(L"CommandTimeout", 4, &AdoCommand::commandTimeout, &AdoCommand::setCommandTimeout)
        .property(L"Prepared", 5, &AdoCommand::prepared, &AdoCommand::setPrepared)
        .get(L"Parameters", 0, &AdoCommand::parameters)
        .method(L"CreateParameter", 6, &AdoCommand::createParameter,
                {Variant(L""), Variant(std::int32_t{ado::adEmpty}), Variant(std::int32_t{ado::adParamInput}),
                 Variant(std::int32_t{0}), missing})
        .method(L"Execute", 7, &AdoCommand::execute, {missing, missing, Variant(std::int32_t{-1})});
  }
  Variant activeConnection() const {
    // Returns a new shell over the command's connection, or Empty when it has none.
    if (ComPtr<ado::Connection> c = command_->activeConnection())
      return Variant::fromDispatch(ComPtr<Unknown>(makeCom<AdoConnection>(c)));
    return Variant();
  }
  void setActiveConnection(const Variant& value) {
    ComPtr<ado::Connection> c = connectionObjectOf(value);
    // A non-object value is taken as a connection string and opened immediately, so a bad string
    // fails at assignment rather than at Execute.
    if (!c) {
      c = makeCom<ado::Connection>();
      c->open(toText(value));
    }
    command_->setActiveConnection(c);
  }
  std::wstring commandText() const { return command_->commandText(); }
  void setCommandText(const std::wstring& text) { command_->setCommandText(text); }
  std::int32_t commandType() const { return commandType_; }
  void setCommandType(std::int32_t t) { commandType_ = t; }
  std::int32_t commandTimeout() const { return timeout_; }
  void setCommandTimeout(std::int32_t seconds) { timeout_ = seconds; }
  bool prepared() const { return prepared_; }
  void setPrepared(bool p) { prepared_ = p; }
  ComPtr<AdoParameters> parameters() const { return parameters_; }
  ComPtr<AdoParameter> createParameter(const std::wstring& name, std::int32_t type, std::int32_t direction,
                                       std::int32_t size, const Variant& value) {
    auto p = makeCom<AdoParameter>();
    p->setName(name);
    p->setType(type);
    // A direction other than input throws here, so no parameter is returned.
    p->setDirection(direction);
    p->setSize(size);
    // The value is set only when the script passed one; otherwise the parameter keeps its Empty
    // default.
    if (value.deref().vt() != VT_ERROR) p->setValue(value);
    return p;
  }
  Variant execute(const Variant&, const Variant& values, std::int32_t options) {
    std::vector<ado::Parameter>& bound = command_->parameters();
    // Bound parameters are rebuilt on every Execute from current values, so changes made to
    // Parameter objects after one Execute count in the next.
    bound.clear();
    const Variant& v = values.deref();
    // An array argument replaces the Parameters collection for this call: Execute(, Array(5, "x"))
    // binds two adVariant inputs in array order. Without an array, the collection's parameters are
    // bound in the order they were appended.
    if (v.isArray()) {
      for (const Variant& e : v.array().data()) bound.push_back({ado::adVariant, ado::adParamInput, e});
    } else {
      for (const auto& p : parameters_->items()) bound.push_back({p->type(), p->direction(), p->value()});
    }
    return recordsetResult(command_->execute(nullptr, options));
  }

 private:
  ComPtr<ado::Command> command_ = makeCom<ado::Command>();
  ComPtr<AdoParameters> parameters_ = makeCom<AdoParameters>();
  std::int32_t commandType_ = ado::adCmdText;
  std::int32_t timeout_ = 30;
  bool prepared_ = false;
};

// "ADODB.Recordset" and its versioned forms ("ADODB.Recordset.6.0").
bool namesClass(std::wstring_view progId, std::wstring_view name) {
  // The ProgID must begin with the name, ignoring case.
  if (progId.size() < name.size() || compareTextNoCase(progId.substr(0, name.size()), name) != 0) return false;
  const std::wstring_view rest = progId.substr(name.size());
  // After the name, only nothing or a dot followed by dots and digits may follow.
  // "ADODB.Recordset.6.0" leaves ".6.0" and matches, while "ADODB.RecordsetX" leaves "X" and
  // fails.
  if (rest.empty()) return true;
  if (rest[0] != L'.') return false;
  for (wchar_t c : rest)
    if (c != L'.' && (c < L'0' || c > L'9')) return false;
  return true;
}

}  // namespace

// Each call returns a new object; a ProgID matching none of the four names gives null for the
// caller to handle.
ComPtr<Dispatch> createAdoObject(std::wstring_view progId) {
  if (namesClass(progId, L"ADODB.Connection")) return makeCom<AdoConnection>();
  if (namesClass(progId, L"ADODB.Recordset")) return makeCom<AdoRecordset>();
  if (namesClass(progId, L"ADODB.Command")) return makeCom<AdoCommand>();
  if (namesClass(progId, L"ADODB.Parameter")) return makeCom<AdoParameter>();
  return nullptr;
}

// The shell shares the recordset, so rows the script moves through or changes are the caller's
// rows.
ComPtr<Dispatch> scriptableRecordset(ComPtr<ado::Recordset> recordset) {
  return makeCom<AdoRecordset>(std::move(recordset));
}

ComPtr<ado::Recordset> recordsetBehind(const ComPtr<Dispatch>& object) {
  // queryObject yields null for any object that is not a Recordset shell, so the result is null in
  // that case too.
  const ComPtr<AdoRecordset> rs = queryObject<AdoRecordset>(object);
  return rs ? rs->recordset() : nullptr;
}

// The shell shares the connection, so statements the script runs use the caller's open connection.
ComPtr<Dispatch> scriptableConnection(ComPtr<ado::Connection> connection) {
  return makeCom<AdoConnection>(std::move(connection));
}

ComPtr<ado::Connection> connectionBehind(const ComPtr<Dispatch>& object) {
  // As with recordsetBehind, null is returned when the object is not a Connection shell.
  const ComPtr<AdoConnection> c = queryObject<AdoConnection>(object);
  return c ? c->connection() : nullptr;
}

}  // namespace orvane
