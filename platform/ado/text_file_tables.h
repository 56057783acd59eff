// The text back end's tables as SQLite virtual tables of its own in-memory connection: a table is
// its file, read anew by every statement that scans it, from the first byte, one record at a time
// (text_table_file.h). A file of any size takes the memory of one record, and listing a table's
// columns reads only what describing the file reads.
//
// A table reads the file that was opened, checked and described when it was made (its
// descriptor is kept, never the name opened again), with the columns and types found then.
// SQLite filters, sorts and limits the rows itself, with one help: a statement that looks a
// column up by equality (a join's inner table, a correlated subquery, as EXPLAIN QUERY PLAN
// shows: "VIRTUAL TABLE INDEX <n>:<column>=?") reads the whole file for its first lookup, hands
// SQLite only the records whose key may match and indexes the file in passing while it is short
// (a lookup of a constant, a filter's equality, hands SQLite every record and indexes nothing, as
// a scan), and from its second lookup on answers from an index of that column
// (text_table_index.h): the one made in passing or one built once, handing SQLite each record
// found as the index gives it, so that no lookup holds the records it finds. The index is the statement's, shared by all its
// cursors of the file (text_file_lookups.h): a correlated subquery, which opens a cursor for
// each outer row, and a self-join under any number of aliases index a column once. So a join
// or a correlated subquery costs about the lengths of its files, not their product, and a
// statement that looks up once (a filter's equality) costs what its scan costs. Beyond the
// index's bound of memory its entries go to temporary files; only a file whose index cannot be
// written there has none, and each of its lookups reads it whole (a join then costs the
// product of its files' lengths again, and the run's Stop ends it as it ends any scan). An IN
// list is looked up whole, by one lookup of all its values ("<column> IN (...)").
// Plans take a file's records from the last reading of it to its end while the file is
// unchanged, or else from its size now, as the most records the size may hold: a file that may
// be beyond the bound is planned as a join's outer table where SQLite can choose.
// A table's rowid is the record's number, from 1. A value has the storage a stored column of its
// declared type would give it (a whole day number in a DATETIME column is an integer), so that
// comparisons, sorting and functions answer as over a stored table.
//
// What a scan meets (a stop, a failed read, a line over the bound, a quote never closed) ends the
// statement; guard's cursors throw that error as it was thrown (its code, text and source), not
// SQLite's report of it, also after rows of the statement were read.
//
// A file without columns (empty, blank lines only, a W3C log without #Fields) is a table without
// rows and without columns: counting its rows gives 0, and a statement that names a column or
// all of them fails.
//
// Only tables made by add exist: the module takes no arguments, no view or trigger may name one,
// and the connection lets no other CREATE VIRTUAL TABLE through (SqliteBackend::createVirtualTable).
//
// Thread rules: those of the connection.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ado/backend.h"
#include "platform/ado/text_table_file.h"

namespace orvane::ado {

class SqliteBackend;

class TextFileTables {
 public:
  // Registers the module on db's connection, which must outlive this object.
  explicit TextFileTables(SqliteBackend& db);
  ~TextFileTables();
  TextFileTables(const TextFileTables&) = delete;
  TextFileTables& operator=(const TextFileTables&) = delete;

  // True when add made table (names compare without ASCII case).
  bool has(const std::wstring& table) const;
  // True when add made table of a file without columns.
  bool hasNoColumns(const std::wstring& table) const;
  // Makes table the rows of file (opened and described by the caller) as layout reads them.
  // The engine's failure (a column name given twice) throws ComError.
  void add(const std::wstring& table, std::unique_ptr<TextFile> file, TextLayout layout);
  // Runs statement, a call on the connection that may scan tables, and returns its rows so that
  // reading them throws what a scan met. Before it runs, each file's status is read again
  // (TextFileLookups::checkFile).
  std::unique_ptr<RowCursor> guard(const std::function<std::unique_ptr<RowCursor>()>& statement);

  struct Shared;

 private:
  SqliteBackend& db_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace orvane::ado
