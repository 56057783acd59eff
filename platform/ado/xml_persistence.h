// Recordsets saved as XML files ("*.xmldata"): the rowset persistence format that scripts keep
// their trained data in.
//
//   <xml xmlns:s=... xmlns:dt=... xmlns:rs=... xmlns:z='#RowsetSchema'>
//     <s:Schema id='RowsetSchema'>
//       <s:ElementType name='row' content='eltOnly' rs:updatable='true'>
//         <s:AttributeType name='id' rs:number='1' rs:nullable='true' rs:writeunknown='true'>
//           <s:datatype dt:type='int' dt:maxLength='4' rs:precision='10' rs:fixedlength='true'/>
//         </s:AttributeType> ...
//         <s:extends type='rs:rowbase'/>
//       </s:ElementType>
//     </s:Schema>
//     <rs:data>
//       <z:row id='1' name='first'/> ...
//     </rs:data>
//   </xml>
//
// Each column's ADO type is written as dt:type with rs:dbtype, rs:fixedlength and rs:long
// where the type alone does not tell it, so every type code reads back as itself. A NULL value
// is an absent attribute. Values are written in fixed, locale-independent forms: integers in
// decimal, floats with the shortest text that reads back exactly (a number in a text column
// too, where the automation text would not), currency and decimals in
// plain digits with '.', dates as ISO "yyyy-mm-ddThh:mm:ss[.fff]", booleans "True"/"False",
// binary as hex digits. A column name that is not an XML name is written as name='c<n>' with
// the real name in rs:name.
//
// Reading matches element and attribute names by their local part (the prefix after ':' is
// not checked), takes the rows of rs:data and of any rs:insert inside it, and converts each
// value to the Variant type of its column (adInteger -> VT_I4, adDate -> VT_DATE, binary ->
// VT_ARRAY|VT_UI1 ...). adVariant columns keep no type of their own per value: they are
// written as text and read back as text.
//
// A number is written only as itself: one that its column's type would change (0.75 in an int
// column, a 64-bit integer beyond 2^53 in a float one) fails the save, naming the column and row.
//
// Failures are ComError with source "ADODB": a file that cannot be read or is not well-formed
// XML, a missing schema, an unknown type or a value that does not read as its column's type
// (E_FAIL, with the file and the reason); a file that cannot be written (E_FAIL, with the
// system's text). Stateless; thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ado/backend.h"

namespace orvane::ado {

struct LoadedRows {
  std::vector<ColumnInfo> columns;
  std::vector<std::vector<Variant>> rows;  // one value per column
};

// Writes columns and rows (one value per column) to path, replacing any file atomically.
void saveRecordsetXml(const std::wstring& path, const std::vector<ColumnInfo>& columns,
                      const std::vector<std::vector<Variant>>& rows);
// The document as text (what saveRecordsetXml writes).
std::string recordsetXmlText(const std::vector<ColumnInfo>& columns,
                             const std::vector<std::vector<Variant>>& rows);

// The largest recordset file loadRecordsetXml reads (its rows are held in memory several times
// over while they are parsed).
inline constexpr std::uint64_t kLargestRecordsetFileBytes = 512ull << 20;

// Reads a file written by saveRecordsetXml. Only a regular file of at most
// kLargestRecordsetFileBytes is read (a named pipe or a device is refused before reading);
// those and unreadable or malformed files throw ComError E_FAIL, and an interrupted read
// (interruption.h) E_ABORT.
LoadedRows loadRecordsetXml(const std::wstring& path);
// Reads the document from text; where names the source in error texts.
LoadedRows parseRecordsetXml(const std::string& text, const std::wstring& where);

}  // namespace orvane::ado
