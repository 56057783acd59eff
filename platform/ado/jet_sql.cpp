/*
 * Translates Jet SQL into SQLite SQL in one left-to-right pass by Translator, which copies the
 * input to out and rewrites what differs. "text" literals become 'text'. Bracketed names and names
 * holding '#' become double-quoted identifiers, and #date# literals become day numbers. & becomes
 * ||, True/False become -1/0, ISNULL(x) becomes ((x) IS NULL), and TOP n becomes a LIMIT written
 * when its parenthesis level closes. The INTO name of SELECT ... INTO is taken out of the text and
 * returned beside it. translateJetSql then checks the translated text's first words and, for
 * CREATE TABLE, rewrites the column list; every error is a ComError with adErrProviderFailed.
 */
#include "platform/ado/jet_sql.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/ado/ado_types.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/jet_date.h"
#include "platform/ado/quoting.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/number_format.h"

namespace orvane::ado {
namespace {

bool isIdentStart(wchar_t c) {
  // Characters above 127 may start a bare name; digits, '#', '$' and '@' may follow but not start
  // one.
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_' || c > 127;
}
bool isIdentChar(wchar_t c) {
  return isIdentStart(c) || (c >= L'0' && c <= L'9') || c == L'#' || c == L'$' || c == L'@';
}
bool isBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

[[noreturn]] void syntaxError(const std::wstring& what) {
  throw ComError(adErrProviderFailed, what, kSqliteErrorSource);
}

// Index just past the ')' matching the '(' at open, skipping quoted text.
std::size_t matchingParen(const std::wstring& s, std::size_t open) {
  // s[open] must be '('. Quoted text is skipped to the next closing character, and a doubled quote
  // simply reads as two adjacent quoted parts; for "f(x, (y))" with open 1 the result is 9.
  int depth = 0;
  for (std::size_t i = open; i < s.size(); ++i) {
    const wchar_t c = s[i];
    if (c == L'\'' || c == L'"' || c == L'[') {
      const wchar_t close = c == L'[' ? L']' : c;
      std::size_t j = s.find(close, i + 1);
      if (j == std::wstring::npos) syntaxError(L"Unterminated quote in the SQL statement");
      i = j;
    } else if (c == L'(') {
      ++depth;
    } else if (c == L')') {
      if (--depth == 0) return i + 1;
    }
  }
  syntaxError(L"Missing ')' in the SQL statement");
}

struct Translator {
  explicit Translator(const std::wstring& in_p) : in(in_p) {}
  // A reference: the input must outlive the Translator. ISNULL runs a second Translator over a
  // substring it owns.
  const std::wstring& in;
  std::wstring out;
  std::wstring intoTable;
  bool topLevel = true;  // false for the inside of ISNULL(...)

  // A pending LIMIT per parenthesis depth (-1: none).
  std::vector<long long> limits{-1};
  // The statement's first word in lower case; INTO is taken only when it is "select", so INSERT
  // INTO is left alone.
  std::wstring firstKeyword;
  std::wstring prevWord;        // last keyword/identifier seen (lower case)
  std::wstring prevPrevWord;

  // Writes the innermost level's LIMIT once and clears it; "SELECT TOP 5 a FROM t" becomes "SELECT
  // a FROM t LIMIT 5".
  void emitLimit() {
    if (limits.back() >= 0) {
      out += L" LIMIT " + std::to_wstring(limits.back());
      limits.back() = -1;
    }
  }

  // Reads an identifier token at i (bracketed, double-quoted or bare) for SELECT ... INTO.
  std::wstring readName(std::size_t& i) {
    while (i < in.size() && isBlank(in[i])) ++i;
    std::wstring name;
    // A bracketed or double-quoted name ends at the first closing character, with no doubling; a
    // bare name is a run of identifier characters.
    if (i < in.size() && (in[i] == L'[' || in[i] == L'"')) {
      const wchar_t close = in[i] == L'[' ? L']' : L'"';
      std::size_t j = in.find(close, i + 1);
      if (j == std::wstring::npos) syntaxError(L"Unterminated quote in the SQL statement");
      name = in.substr(i + 1, j - i - 1);
      i = j + 1;
    } else {
      while (i < in.size() && isIdentChar(in[i])) name += in[i++];
    }
    if (name.empty()) syntaxError(L"Missing table name after INTO");
    return name;
  }

  void run() {
    std::size_t i = 0;
    const std::size_t n = in.size();
    while (i < n) {
      const wchar_t c = in[i];
      // Comments are tested before '-' and '/' are treated as punctuation.
      if ((c == L'-' || c == L'/') && i + 1 < n && in[i + 1] == (c == L'-' ? L'-' : L'*')) {
        i = copyComment(i);
      } else if (c == L'\'') {
        i = copyTextLiteral(i);
      } else if (c == L'"') {
        i = requoteTextLiteral(i);
      } else if (c == L'[') {
        i = quoteBracketedName(i);
      } else if (c == L'#' && (out.empty() || !isIdentChar(out.back()))) {
        i = convertDateLiteral(i);
      } else if (isIdentStart(c)) {
        std::size_t j = i;
        while (j < n && isIdentChar(in[j])) ++j;
        const std::wstring word = in.substr(i, j - i);
        const std::wstring lower = lowerAscii(word);
        i = j;
        word_(word, lower, i);
      } else if (c >= L'0' && c <= L'9') {
        std::size_t j = i;
        while (j < n && (isIdentChar(in[j]) || in[j] == L'.')) ++j;
        out.append(in, i, j - i);
        i = j;
      } else {
        punctuation(c);
        ++i;
      }
    }
    // Flushes a TOP at the outermost level when no ';' already did.
    emitLimit();
  }

  // Each of these takes the literal or name starting at i and returns the index past it.
  // A comment (-- to the line's end, /* to */ or the statement's end) stays as it is: nothing in
  // it is a quote, a name, a date or a statement's first word.
  std::size_t copyComment(std::size_t i) {
    std::size_t j;
    if (in[i] == L'-') {
      j = in.find(L'\n', i);
      j = j == std::wstring::npos ? in.size() : j;
    } else {
      j = in.find(L"*/", i + 2);
      j = j == std::wstring::npos ? in.size() : j + 2;
    }
    out.append(in, i, j - i);
    return j;
  }

  // A 'text' literal stays as it is ('' inside it included).
  std::size_t copyTextLiteral(std::size_t i) {
    const std::size_t n = in.size();
    std::size_t j = i + 1;
    for (;; ++j) {
      if (j >= n) syntaxError(L"Unterminated text literal in the SQL statement");
      if (in[j] == L'\'') {
        // '' is an escaped quote inside the literal, so 'it''s' is copied whole.
        if (j + 1 < n && in[j + 1] == L'\'') { ++j; continue; }
        break;
      }
    }
    out.append(in, i, j + 1 - i);
    return j + 1;
  }

  // A "text" literal becomes a 'text' one: "" inside it is one ", ' is doubled.
  std::size_t requoteTextLiteral(std::size_t i) {
    const std::size_t n = in.size();
    std::wstring text;
    std::size_t j = i + 1;
    for (;; ++j) {
      if (j >= n) syntaxError(L"Unterminated text literal in the SQL statement");
      if (in[j] == L'"') {
        if (j + 1 < n && in[j + 1] == L'"') { text += L'"'; ++j; continue; }
        break;
      }
      text += in[j];
      // "say ""hi"" it's" becomes 'say "hi" it''s'.
      if (in[j] == L'\'') text += L'\'';
    }
    out += L"'" + text + L"'";
    return j + 1;
  }

  std::size_t quoteBracketedName(std::size_t i) {
    const std::size_t j = in.find(L']', i + 1);
    if (j == std::wstring::npos) syntaxError(L"Unterminated [name] in the SQL statement");
    // "[a]]b]" is no escape in Jet SQL: a name in brackets ends at its first ']'. Read on, the
    // rest would fail as something else ("Unterminated #date# literal" for a file table).
    if (j + 1 < in.size() && in[j + 1] == L']') {
      std::wstring meant;  // the name as a writer doubling ']' meant it
      // ']]' is read as one ']', so "[a]]b]" is reported as the name a]b.
      for (std::size_t k = i + 1; k < in.size() && (in[k] != L']' || (k + 1 < in.size() && in[k + 1] == L']')); ++k) {
        meant += in[k];
        if (in[k] == L']') ++k;
      }
      syntaxError(L"The name '" + meant +
                  L"' holds ']', which a table or column name cannot hold: in brackets a name ends at its first "
                  L"']'. Rename the table or file.");
    }
    out += quoteSqliteIdentifier(in.substr(i + 1, j - i - 1));
    // Marks that a name, not a keyword, was the last word.
    prevPrevWord = prevWord, prevWord = L"[]";
    return j + 1;
  }

  // A #date# literal becomes its day number.
  std::size_t convertDateLiteral(std::size_t i) {
    const std::size_t j = in.find(L'#', i + 1);
    if (j == std::wstring::npos) syntaxError(L"Unterminated #date# literal in the SQL statement");
    const std::wstring text = in.substr(i + 1, j - i - 1);
    double date = 0;
    if (!parseJetDate(text, date)) syntaxError(L"Syntax error in date in query expression '#" + text + L"#'");
    // The number of days since 1899-12-30; #1/1/1900# becomes 2.
    out += shortestDoubleWideText(date);
    return j + 1;
  }

  // Parentheses scope a pending LIMIT, & is concatenation, the rest is copied.
  void punctuation(wchar_t c) {
    // '(' opens a LIMIT level. ')' writes that level's LIMIT before the ')' itself, so a
    // subquery's limit stays inside it. A ')' with no open level leaves the stack as it is.
    if (c == L'(') {
      limits.push_back(-1);
    } else if (c == L')') {
      if (limits.size() > 1) {
        emitLimit();
        limits.pop_back();
      }
    } else if (c == L'&') {
      out += L"||";
      return;
    } else if (c == L';' && limits.size() == 1) {
      emitLimit();
    }
    out += c;
  }

  void word_(const std::wstring& word, const std::wstring& lower, std::size_t& i) {
    if (firstKeyword.empty()) firstKeyword = lower;
    const std::size_t n = in.size();
    // k looks ahead past blanks without consuming them.
    std::size_t k = i;
    while (k < n && isBlank(in[k])) ++k;
    // TOP is a keyword only after SELECT, DISTINCT or ALL; anywhere else it is an ordinary name.
    if (lower == L"top" && (prevWord == L"select" || prevWord == L"distinct" || prevWord == L"all")) {
      std::size_t j = k;
      long long count = 0;
      bool tooLarge = false;
      for (; j < n && in[j] >= L'0' && in[j] <= L'9'; ++j) {
        // SQLite's LIMIT takes a signed 64-bit count; a larger one must not wrap into another limit.
        const int digit = in[j] - L'0';
        // count*10+digit stays within the maximum exactly when count <= (max-digit)/10;
        // 9223372036854775808 is flagged.
        if (count > (std::numeric_limits<long long>::max() - digit) / 10) tooLarge = true;
        else count = count * 10 + digit;
      }
      if (j == k) syntaxError(L"TOP must be followed by a number of rows");
      if (tooLarge)
        syntaxError(L"The number of rows after TOP is too large: " + in.substr(k, j - k));
      while (j < n && isBlank(in[j])) ++j;
      // PERCENT must be a whole word: "percentage" is left alone.
      if (j + 7 <= n && lowerAscii(in.substr(j, 7)) == L"percent" && (j + 7 == n || !isIdentChar(in[j + 7])))
        syntaxError(L"TOP ... PERCENT is not supported: give a number of rows");
      limits.back() = count;
      // The cursor moves past the count and its following blanks; neither TOP nor its count
      // reaches out.
      i = j;
      return;
    }
    // The inside is translated on its own with topLevel false, so INTO is not taken there;
    // ISNULL([a]) becomes (("a") IS NULL).
    if (lower == L"isnull" && k < n && in[k] == L'(') {
      const std::size_t close = matchingParen(in, k);
      const std::wstring inner = in.substr(k + 1, close - k - 2);
      Translator t(inner);
      t.topLevel = false;
      t.run();
      out += L"((" + t.out + L") IS NULL)";
      i = close;
      prevPrevWord = prevWord, prevWord = L")";
      return;
    }
    // INTO is taken only at the outermost parenthesis level of the top-level text, and only once.
    // "SELECT a INTO [t] FROM b" becomes "SELECT a FROM b" with t returned.
    if (lower == L"into" && topLevel && limits.size() == 1 && firstKeyword == L"select" &&
        intoTable.empty()) {
      intoTable = readName(i);
      while (!out.empty() && isBlank(out.back())) out.pop_back();
      prevPrevWord = prevWord, prevWord = L"[]";
      return;
    }
    // Jet's boolean values: True is -1.
    if (lower == L"true" || lower == L"false") {
      out += lower == L"true" ? L"-1" : L"0";
    } else if (word.find(L'#') != std::wstring::npos) {
      out += quoteSqliteIdentifier(word);
    } else {
      out += word;
    }
    prevPrevWord = prevWord;
    prevWord = lower;
  }
};

bool isTextTypeWord(const std::wstring& w) {
  static const wchar_t* words[] = {L"text", L"varchar", L"char", L"nvarchar", L"nchar", L"memo",
                                   L"longtext", L"longchar", L"note", L"string", L"character",
                                   L"ntext", L"alphanumeric", L"varying"};
  for (const wchar_t* t : words)
    if (w == t) return true;
  return false;
}

bool isIdentityWord(const std::wstring& w) {
  return w == L"identity" || w == L"counter" || w == L"autoincrement";
}

std::wstring trimmed(const std::wstring& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Splits at commas outside parentheses and quotes.
std::vector<std::wstring> splitTopLevel(const std::wstring& s) {
  std::vector<std::wstring> parts;
  std::wstring cur;
  int depth = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const wchar_t c = s[i];
    if (c == L'\'' || c == L'"') {
      std::size_t j = s.find(c, i + 1);
      if (j == std::wstring::npos) j = s.size() - 1;
      cur.append(s, i, j + 1 - i);
      i = j;
      continue;
    }
    if (c == L'(') ++depth;
    if (c == L')') --depth;
    if (c == L',' && depth == 0) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  return parts;
}

// Words of a column definition: quoted names stay whole, "(...)" groups stay whole.
std::vector<std::wstring> words(const std::wstring& s) {
  std::vector<std::wstring> w;
  std::size_t i = 0;
  while (i < s.size()) {
    if (isBlank(s[i])) { ++i; continue; }
    std::size_t j = i;
    if (s[i] == L'"') {
      j = i + 1;
      while (j < s.size()) {
        if (s[j] == L'"' && !(j + 1 < s.size() && s[j + 1] == L'"')) break;
        j += (s[j] == L'"') ? 2 : 1;
      }
      ++j;
    } else if (s[i] == L'(') {
      j = matchingParen(s, i);
    } else {
      while (j < s.size() && !isBlank(s[j]) && s[j] != L'(') ++j;
    }
    w.push_back(s.substr(i, j - i));
    i = j;
  }
  return w;
}

std::wstring unquote(const std::wstring& name) {
  // Strips the surrounding quotes and undoubles the inner ones: `"a""b"` gives a"b.
  if (name.size() >= 2 && name.front() == L'"') {
    std::wstring out;
    for (std::size_t i = 1; i + 1 < name.size(); ++i) {
      out += name[i];
      if (name[i] == L'"') ++i;
    }
    return out;
  }
  return name;
}

// Rewrites the column list of a translated CREATE TABLE statement.
// The column list is the first parenthesis after from (past the words CREATE TABLE).
std::wstring rewriteCreateTable(const std::wstring& sql, std::size_t from) {
  const std::size_t open = sql.find(L'(', from);
  // Without a '(' the text is returned as it is.
  if (open == std::wstring::npos) return sql;
  const std::size_t close = matchingParen(sql, open);
  std::vector<std::wstring> elements = splitTopLevel(sql.substr(open + 1, close - open - 2));
  std::wstring identity;
  std::vector<std::wstring> columns;
  std::vector<std::wstring> constraints;
  for (const std::wstring& raw : elements) {
    const std::wstring e = trimmed(raw);
    std::vector<std::wstring> w = words(e);
    if (w.empty()) continue;
    const std::wstring first = lowerAscii(w[0]);
    // Table constraints are set aside and appended after all the columns.
    if (first == L"constraint" || first == L"primary" || first == L"unique" ||
        first == L"foreign" || first == L"check") {
      constraints.push_back(e);
      continue;
    }
    bool isIdentity = false;
    // Any identity word after the name replaces the column's whole definition. With several such
    // columns, identity holds the last one's name.
    for (std::size_t k = 1; k < w.size(); ++k)
      if (isIdentityWord(lowerAscii(w[k]))) isIdentity = true;
    if (isIdentity) {
      identity = unquote(w[0]);
      columns.push_back(w[0] + L" INTEGER PRIMARY KEY AUTOINCREMENT");
      continue;
    }
    std::wstring out = w[0];
    bool hasCollate = false;
    for (const auto& x : w)
      if (lowerAscii(x) == L"collate") hasCollate = true;
    for (std::size_t k = 1; k < w.size(); ++k) {
      out += (w[k].front() == L'(' ? L"" : L" ") + w[k];
      const bool sizeFollows = k + 1 < w.size() && w[k + 1].front() == L'(';
      // "m MEMO" gets COLLATE NOCASE after its type, and "n TEXT(50) NOT NULL" gets it after the
      // size, before NOT NULL. A column that already has COLLATE is left alone.
      if (k == 1 && !hasCollate && isTextTypeWord(lowerAscii(w[1])) && !sizeFollows)
        out += L" COLLATE NOCASE";
      if (k == 2 && !hasCollate && w[2].front() == L'(' && isTextTypeWord(lowerAscii(w[1])))
        out += L" COLLATE NOCASE";
    }
    columns.push_back(out);
  }
  std::wstring body;
  auto add = [&](const std::wstring& s) {
    body += body.empty() ? L"\n\t  " : L"\n\t, ";
    body += s;
  };
  for (const auto& c : columns) add(c);
  for (const auto& c : constraints) {
    // SQLite takes one primary key: the identity column already is it.
    const std::wstring lower = lowerAscii(c);
    // A primary key constraint whose key list is exactly the identity column is dropped; one
    // naming several columns is kept.
    if (!identity.empty() && lower.find(L"primary") != std::wstring::npos) {
      const std::size_t p = c.find(L'(');
      if (p != std::wstring::npos) {
        const std::wstring keyList = trimmed(c.substr(p + 1, c.rfind(L')') - p - 1));
        if (equalsAsciiNoCase(unquote(keyList), identity)) continue;
      }
    }
    add(c);
  }
  // The text before '(', each element on its own line, then ')' and the rest after it.
  return sql.substr(0, open + 1) + body + L"\n)" + sql.substr(close);
}

}  // namespace

std::wstring quoteSqliteIdentifier(const std::wstring& name) { return quoteDoubling(name, L'"', L'"'); }

JetStatement translateJetSql(const std::wstring& jetSql) {
  Translator t(jetSql);
  t.run();
  JetStatement result{std::move(t.out), std::move(t.intoTable)};
  // CREATE TABLE is rewritten on the translated text, where names are already quoted.
  std::size_t i = 0;
  // Skips blanks and comments and returns the next identifier run in lower case, or "" where
  // punctuation stands.
  auto nextWord = [&]() {
    // Comments before a word are no word (-- to the line's end, /* to */).
    for (;;) {
      while (i < result.sql.size() && isBlank(result.sql[i])) ++i;
      if (result.sql.compare(i, 2, L"--") == 0) {
        i = std::min(result.sql.find(L'\n', i), result.sql.size());
      } else if (result.sql.compare(i, 2, L"/*") == 0) {
        const std::size_t end = result.sql.find(L"*/", i + 2);
        i = end == std::wstring::npos ? result.sql.size() : end + 2;
      } else {
        break;
      }
    }
    std::size_t j = i;
    while (j < result.sql.size() && isIdentChar(result.sql[j])) ++j;
    std::wstring w = lowerAscii(result.sql.substr(i, j - i));
    i = j;
    return w;
  };
  if (nextWord() == L"create") {
    std::wstring w = nextWord();
    if (w == L"temporary" || w == L"temp") w = nextWord();
    // i now stands past TABLE, so the first '(' after it is taken as the column list.
    if (w == L"table") result.sql = rewriteCreateTable(result.sql, i);
  }
  return result;
}

}  // namespace orvane::ado
