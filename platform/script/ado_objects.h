// The ADODB-like objects that scripts create with ActiveXObject ("ADODB.Connection",
// "ADODB.Recordset", "ADODB.Command", "ADODB.Parameter") and that the automation objects hand
// to scripts: thin Dispatch shells over platform/ado with the members the system's scripts use.
//
//   Connection  Open([connectionString], [user], [password], [options]), Close(), Execute(text,
//               [recordsAffected], [options]) -> Recordset, ConnectionString, State,
//               CommandTimeout, ConnectionTimeout
//   Recordset   Open([source], [activeConnection], [cursorType], [lockType], [options]), Close(),
//               EOF, BOF, MoveNext(), MovePrevious(), MoveFirst(), MoveLast(), Move(n),
//               RecordCount, AbsolutePosition, State, Fields (the default member: rs("name") is
//               the field), AddNew(), Update(), UpdateBatch(), CancelUpdate(), GetRows([rows]),
//               Save(destination, [format]), ActiveConnection, CursorType, LockType
//   Fields      Count, Item(name or index) (default), Append(name, type, [definedSize], [attributes])
//   Field       Value (default), Name, Type, DefinedSize, Precision, NumericScale, Attributes
//   Command     ActiveConnection, CommandText, CommandType, CommandTimeout, Prepared, Parameters,
//               CreateParameter([name], [type], [direction], [size], [value]),
//               Execute([recordsAffected], [parameters], [options]) -> Recordset
//   Parameters  Count, Item(name or index) (default), Append(parameter)
//   Parameter   Value (default), Name, Type, Direction, Size
//
// Recordset.Open with "Provider=MSPersist;" (or adCmdFile) reads a saved file, and Save writes
// one (xml_persistence.h); Open with no source opens the appended fields in memory.
// Errors are platform/ado's ComErrors; an unknown ProgID is not handled here (null).
// Thread rules: one thread at a time.
#pragma once

#include <string_view>

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"

namespace orvane {

// A new object for an ADODB ProgID (optionally with a version suffix, ".6.0"), or null.
ComPtr<Dispatch> createAdoObject(std::wstring_view progId);

// The scriptable Recordset over an ado recordset (which it shares).
ComPtr<Dispatch> scriptableRecordset(ComPtr<ado::Recordset> recordset);
// The ado recordset behind a scriptable Recordset, or null when the object is something else.
ComPtr<ado::Recordset> recordsetBehind(const ComPtr<Dispatch>& object);

// The scriptable Connection over an open ado connection (which it shares): what the
// automation objects hand out, so that scripts can run statements on it and give it to a
// Recordset or a DataSource as their active connection.
ComPtr<Dispatch> scriptableConnection(ComPtr<ado::Connection> connection);
// The ado connection behind a scriptable Connection, or null when the object is something else.
ComPtr<ado::Connection> connectionBehind(const ComPtr<Dispatch>& object);

}  // namespace orvane
