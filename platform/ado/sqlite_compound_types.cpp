/*
 * Splits the text of a statement into the parts of a compound select at its top level, and keeps a
 * result column's declared type only where every part declares the same one. compoundSelectParts
 * scans the text once, skipping quoted text, bracketed names and comments through
 * pastQuotedOrComment and tracking parenthesis depth; the top-level UNION, INTERSECT and EXCEPT
 * words cut [begin, end) spans, and each span gets the text before the first top-level SELECT or
 * VALUES put in front of it. agreedDeclaredTypes starts from the statement's own types, prepares
 * every later part on the same connection and clears each column where a part differs.
 */
#include "platform/ado/sqlite_compound_types.h"

#include <cstddef>
#include <memory>
#include <utility>

namespace orvane::ado {
namespace {

// Bytes 0x80 and above count as word bytes, so a name in UTF-8 letters stays one word.
bool isWordByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$' ||
         u >= 0x80;
}

// The lengths must match first, so "UNIONS" or "ALLx" is never taken for the keyword; letter case
// is ignored.
bool isWord(const std::string& sql, std::size_t at, std::size_t end, const char* keyword) {
  return static_cast<std::size_t>(end - at) == std::char_traits<char>::length(keyword) &&
         sqlite3_strnicmp(sql.c_str() + at, keyword, static_cast<int>(end - at)) == 0;
}

// Past the quoted text, bracketed name or comment that begins at `at`; `at` itself when none does.
std::size_t pastQuotedOrComment(const std::string& sql, std::size_t at) {
  const std::size_t n = sql.size();
  const char c = sql[at];
  // Unclosed comments, names and quotes all run to the end of the text, n, so the scan never goes
  // past it.
  if (c == '-' && at + 1 < n && sql[at + 1] == '-') {
    const std::size_t line = sql.find('\n', at);
    return line == std::string::npos ? n : line + 1;
  }
  if (c == '/' && at + 1 < n && sql[at + 1] == '*') {
    const std::size_t close = sql.find("*/", at + 2);
    return close == std::string::npos ? n : close + 2;
  }
  if (c == '[') {
    const std::size_t close = sql.find(']', at + 1);
    return close == std::string::npos ? n : close + 1;
  }
  if (c == '\'' || c == '"' || c == '`') {
    // A doubled quote stands for itself.
    std::size_t i = at + 1;
    while (i < n) {
      if (sql[i] == c) {
        // In 'it''s' the doubled quote is stepped over as two bytes, and the text ends only past
        // the last single quote.
        if (i + 1 < n && sql[i + 1] == c) {
          i += 2;
          continue;
        }
        return i + 1;
      }
      ++i;
    }
    return n;
  }
  return at;
}

}  // namespace

std::vector<std::string> compoundSelectParts(const std::string& sql) {
  const std::size_t n = sql.size();
  // Goes below zero on an extra ')', after which no word counts any more.
  int depth = 0;
  bool firstWord = true;
  std::size_t body = std::string::npos;  // where the select after the WITH clause begins
  std::size_t partBegin = 0;
  std::size_t stop = n;                   // where the last part ends
  std::vector<std::pair<std::size_t, std::size_t>> parts;  // [begin, end) of each
  for (std::size_t i = 0; i < n;) {
    const char c = sql[i];
    // Quoted text and comments are skipped before any word test, so 'UNION' in a string or comment
    // never cuts a part.
    if (const std::size_t past = pastQuotedOrComment(sql, i); past != i) {
      i = past;
      continue;
    }
    if (!isWordByte(c)) {
      if (c == '(') ++depth;
      if (c == ')') --depth;
      if (c == ';' && depth == 0) {
        stop = i;
        break;
      }
      ++i;
      continue;
    }
    const std::size_t begin = i;
    while (i < n && isWordByte(sql[i])) ++i;
    // Words inside parentheses (subqueries, function arguments, the WITH clause's bodies) never
    // start or end a part.
    if (depth != 0) continue;
    const bool first = std::exchange(firstWord, false);
    // Before the body, the first top-level word must be WITH, SELECT or VALUES; after WITH,
    // top-level words such as a table name or AS are passed over until SELECT or VALUES.
    if (body == std::string::npos) {
      if (isWord(sql, begin, i, "SELECT") || isWord(sql, begin, i, "VALUES"))
        body = partBegin = begin;
      else if (first && !isWord(sql, begin, i, "WITH"))
        return {};  // no select
      continue;
    }
    const bool unionWord = isWord(sql, begin, i, "UNION");
    if (unionWord || isWord(sql, begin, i, "INTERSECT") || isWord(sql, begin, i, "EXCEPT")) {
      // The part ends where the operator begins; the next one begins right after the operator
      // word.
      parts.emplace_back(partBegin, begin);
      partBegin = i;
      // After UNION, blanks and comments are passed over to see whether ALL follows; if it does,
      // the next part and the scan both resume past ALL.
      if (unionWord) {  // UNION ALL
        std::size_t next = i;
        while (next < n) {
          const bool blank = sql[next] == ' ' || sql[next] == '\t' || sql[next] == '\r' || sql[next] == '\n';
          const bool comment = sql[next] == '-' || sql[next] == '/';
          const std::size_t past = blank ? next + 1 : comment ? pastQuotedOrComment(sql, next) : next;
          if (past == next) break;
          next = past;
        }
        std::size_t end = next;
        while (end < n && isWordByte(sql[end])) ++end;
        if (isWord(sql, next, end, "ALL")) i = partBegin = end;
      }
    } else if (isWord(sql, begin, i, "ORDER") || isWord(sql, begin, i, "LIMIT")) {
      stop = begin;  // the whole compound's order and limit
      break;
    }
  }
  // A select with no top-level operator is no compound; body is always set when parts is not
  // empty, since operators count only after it.
  if (parts.empty()) return {};
  parts.emplace_back(partBegin, stop);
  // For "WITH t AS (SELECT 1 a) SELECT a FROM t UNION SELECT 2" the prefix is "WITH t AS (SELECT 1
  // a) ", giving "... SELECT a FROM t " and "...  SELECT 2"; it is empty when the text begins with
  // SELECT.
  const std::string with = sql.substr(0, body);
  std::vector<std::string> out;
  for (const auto& [begin, end] : parts) out.push_back(with + sql.substr(begin, end - begin));
  return out;
}

std::vector<std::string> agreedDeclaredTypes(sqlite3* db, sqlite3_stmt* stmt) {
  const int columns = sqlite3_column_count(stmt);
  std::vector<std::string> types(static_cast<std::size_t>(columns));
  bool declared = false;
  for (int i = 0; i < columns; ++i)
    if (const char* type = sqlite3_column_decltype(stmt, i)) types[static_cast<std::size_t>(i)] = type, declared = true;
  // With no declared type anywhere there is nothing to agree on, so no part is prepared.
  const char* sql = declared ? sqlite3_sql(stmt) : nullptr;
  if (sql == nullptr) return types;
  const std::vector<std::string> parts = compoundSelectParts(sql);
  // The statement's own types are its first part's.
  for (std::size_t p = 1; p < parts.size(); ++p) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, parts[p].c_str(), static_cast<int>(parts[p].size()), &raw, nullptr);
    // Finalizes the part's statement when the iteration ends, whether or not it prepared.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> part(raw, sqlite3_finalize);
    // A part that fails to prepare, or gives another number of columns, clears every column's
    // type.
    const bool prepared = rc == SQLITE_OK && part && sqlite3_column_count(part.get()) == columns;
    for (int i = 0; i < columns; ++i) {
      std::string& type = types[static_cast<std::size_t>(i)];
      const char* other = prepared ? sqlite3_column_decltype(part.get(), i) : nullptr;
      // Once cleared, a type stays cleared, since any later type differs from "". For `select k
      // from a union all select 5`, the literal 5 has no declared type, so column 0 ends up "".
      if (other == nullptr || sqlite3_stricmp(other, type.c_str()) != 0) type.clear();
    }
  }
  return types;
}

}  // namespace orvane::ado
