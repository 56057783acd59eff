// The text back end: CSV and W3C files of one folder read as tables, as the Jet text driver
// reads them. A table is named by its file name with '.' written as '#' (log#csv is log.csv).
//
// A file is opened and described when a statement, or a question about its columns, first
// names it on a connection: its Schema.ini section (INI rules; the section is the file name)
// gives ColNameHeader, Format (CSVDelimited, TabDelimited, Delimited(c)), MaxScanRows,
// DecimalSymbol and Col1..ColN ("name type"); a file without a section uses the connection's
// HDR setting and commas. Columns without a ColN entry are named by the header line (F1, F2 ...
// without one) and typed by scanning MaxScanRows rows (0: all): long, double, DateTime or text.
// Quoted fields may hold delimiters, doubled quotes and line breaks. Files whose first line is a
// W3C directive (#Software:, #Version:, #Fields: ...) skip directive lines, take names from
// #Fields: and separate fields by blanks unless the section names Tab or another delimiter.
// The statement (Jet SQL) runs on an in-memory SQLite connection where each file is a table
// read as a stream (text_file_tables.h): every statement that scans it reads the file again,
// a record at a time, in constant memory; listing its columns reads only its head.
//
// Tables are read-only: a statement is a query, as SQLite judges the prepared statement (a
// SELECT, VALUES or WITH ... SELECT, whatever comments come first), or an EXPLAIN, which shows a
// plan (a join's lookups of a table use its index, text_file_tables.h); any other (insert,
// update, WITH ... INSERT, create, pragma, transaction, attach) and rename fail with
// adErrFeatureNotAvailable "Text files are read-only through this connection." A pragma given a
// value is refused while SQLite prepares it, before it applies any part of it (it applies several
// settings then): a refused statement leaves the connection as it was.
// Failures: a missing folder, an unreadable file or FixedLength format -> ComError; so is a
// named pipe or a device at a file's name, refused before a byte is read. A connection opens
// each file once and reads what it checked from that descriptor, never the name again. A
// record that cannot be read (a quote never closed, a line over the bound, a failed read, a
// stop) fails the statement when the scan reaches it, naming the file, also after rows of the
// statement were read.
// The folder's status and listing, like every open and read of its files, are given up at a run's
// Stop when a share stops answering (platform/win32/data_file_read.h).
// Thread rules: one thread at a time.
#pragma once

#include <memory>
#include <string>

#include "platform/ado/backend.h"

namespace orvane::ado {

std::unique_ptr<Backend> openTextBackend(const std::wstring& folder, bool defaultHeaders);

// The columns of a text file as the file itself gives them (header or F1..Fn, types guessed
// from the rows), using the options of its Schema.ini section but not its Col1..ColN entries:
// what a stale section is compared with. An unreadable file throws ComError.
std::vector<ColumnInfo> scanTextFileColumns(const std::wstring& folder, const std::wstring& fileName,
                                            bool defaultHeaders);

// The table name of a file name ("log.csv" -> "log#csv") and back.
std::wstring textTableName(const std::wstring& fileName);
std::wstring textFileName(const std::wstring& tableName);

}  // namespace orvane::ado
