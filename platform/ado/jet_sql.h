// Jet SQL as the system and user schema scripts write it, rewritten for SQLite.
//
// What changes:
// - [name] and bare names holding '#' become "name" (double quotes doubled inside);
// - "text" (Jet's double-quoted string) becomes 'text';
// - #date# literals become the automation date number (dates are stored as such);
// - TRUE / FALSE become -1 / 0 (Jet's booleans);
// - SELECT [DISTINCT] TOP n ... becomes ... LIMIT n (per SELECT, subqueries included);
// - ISNULL(x) becomes ((x) IS NULL); '&' (Jet's text concatenation) becomes '||';
// - SELECT ... INTO t FROM ... is reported through intoTable (the caller creates t with the
//   result's column types, so dates and texts keep their types) and the INTO part removed;
// - CREATE TABLE: "int identity" / counter / autoincrement columns become INTEGER PRIMARY
//   KEY AUTOINCREMENT (and a separate PRIMARY KEY constraint on that column is dropped);
//   text columns get COLLATE NOCASE, since Jet compares text without case.
// Everything else passes unchanged, '?' parameters included.
//
// Failures: a malformed #date# literal, an unterminated quote or a name in brackets followed by
// another ']' (a name holding ']', which Jet SQL cannot write) throws ComError with a text
// naming the fault. Stateless.
#pragma once

#include <string>

namespace orvane::ado {

struct JetStatement {
  std::wstring sql;        // the SQLite statement
  std::wstring intoTable;  // the target of SELECT ... INTO, "" otherwise
};

JetStatement translateJetSql(const std::wstring& jetSql);

// The name quoted as a SQLite identifier: "name" with '"' doubled.
std::wstring quoteSqliteIdentifier(const std::wstring& name);

}  // namespace orvane::ado
