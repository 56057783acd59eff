// The declared types of a statement's result columns as every part of a compound select agrees
// on them. SQLite gives a compound select's column the declared type of its first part, whatever
// the later parts give there (`select k from a union all select 5`: the first part's text type,
// though 5 is a number): a column keeps a declared type here only where each part of the compound
// at the statement's top level declares the same one (letters in any case); otherwise it has
// none, and its values come as SQLite stores them.
//
// The parts are found in the statement's text by SQLite's token rules (quotes, brackets, back
// quotes, comments, parentheses): the compound operators at the top level split the select after
// its WITH clause, each part is prepared with that WITH clause (its ORDER BY and LIMIT, the
// whole compound's, left off) and is never run. A part that does not prepare alone leaves every
// column without a declared type.
//
// Stateless; the connection's thread rules.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace orvane::ado {

// One entry per result column of stmt (prepared on db): its declared type, "" for none.
std::vector<std::string> agreedDeclaredTypes(sqlite3* db, sqlite3_stmt* stmt);

// The parts of the compound select at the top level of sql, each with the statement's WITH
// clause before it and without the compound's ORDER BY and LIMIT; empty when sql is no compound
// select at its top level.
std::vector<std::string> compoundSelectParts(const std::string& sql);

}  // namespace orvane::ado
