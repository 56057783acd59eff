/*
 * Reads and writes connection strings made of key=value pairs separated by ';'. parse refuses
 * control characters, then splits the pairs. It honors quotes and braces only directly after '='.
 * It keeps one entry per key, ignoring ASCII case: the last value wins, but the first spelling and
 * place stay. quoteValue and quoteOdbcValue write values for OLE DB and ODBC readers. maskSecrets
 * rebuilds a string with password values shown as ****, descending into values that hold pairs of
 * their own up to a fixed depth.
 */
#include "platform/ado/connection_string.h"

#include <algorithm>
#include <cwchar>

#include "platform/ado/ado_types.h"
#include "platform/ado/quoting.h"
#include "platform/oleaut/com_error.h"

namespace orvane::ado {
namespace {

// Control characters are refused before anything is read, so the only blank left is the space.
bool isBlank(wchar_t c) { return c == L' '; }

// Only spaces are removed; see isBlank.
std::wstring trim(const std::wstring& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Positions are reported counting from 1.
[[noreturn]] void malformed(std::size_t at) {
  throw ComError(E_INVALIDARG,
                 L"The connection string is malformed near character " + std::to_wstring(at + 1),
                 kAdoErrorSource);
}

bool isPasswordKey(const std::wstring& key) {
  // Compared lowered: "PWD", "Password" and the two Jet database password keys count.
  const std::wstring k = lowerAscii(key);
  return k == L"pwd" || k == L"password" || k == L"jet oledb:database password" ||
         k == L"jet oledb:new database password";
}

}  // namespace

// The first control character throws, naming its code and its 1-based place: a tab at index 2
// reports U+0009 at character 3.
void refuseControlCharacters(const std::wstring& text, const wchar_t* what) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!isControlCharacter(text[i])) continue;
    wchar_t code[8];
    // Control characters are at most U+007F, so four hex digits and the terminator fit in the
    // buffer.
    std::swprintf(code, 8, L"%04X", static_cast<unsigned>(text[i]));
    throw ComError(E_INVALIDARG,
                   std::wstring(what) + L" holds the control character U+" + code + L" at character " +
                       std::to_wstring(i + 1) +
                       L". Connection strings may not hold control characters (U+0000 to U+001F and U+007F): "
                       L"an ODBC reader skips some of them as blanks and would read a key hidden behind one.",
                   kAdoErrorSource);
  }
}

bool equalsAsciiNoCase(const std::wstring& a, const std::wstring& b) noexcept {
  // Only ASCII letters fold; strings of different lengths are never equal.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    wchar_t x = a[i], y = b[i];
    if (x >= L'A' && x <= L'Z') x = x - L'A' + L'a';
    if (y >= L'A' && y <= L'Z') y = y - L'A' + L'a';
    if (x != y) return false;
  }
  return true;
}

std::wstring lowerAscii(std::wstring text) {
  for (wchar_t& c : text)
    if (c >= L'A' && c <= L'Z') c = c - L'A' + L'a';
  return text;
}

ConnectionString ConnectionString::parse(const std::wstring& text) {
  refuseControlCharacters(text);
  ConnectionString out;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    while (i < n && (isBlank(text[i]) || text[i] == L';')) ++i;
    if (i >= n) break;
    const std::size_t keyStart = i;
    while (i < n && text[i] != L'=' && text[i] != L';') ++i;
    // A key must reach '=' before a ';' or the end: "abc;d=1" fails at character 1.
    if (i >= n || text[i] != L'=') malformed(keyStart);
    std::wstring key = trim(text.substr(keyStart, i - keyStart));
    ++i;  // '='
    std::wstring value;
    // Only quotes set this flag; a braced value is recorded as not quoted.
    const bool quoted = i < n && (text[i] == L'"' || text[i] == L'\'');
    // Quoted or braced only when the quote or brace follows the '=' at once: the ODBC driver
    // manager reads "key= {a;b}" as the value " {a" and a key "b}", so such a value is read
    // here as it stands too, and what it would hide shows as keys of its own.
    if (i < n && (text[i] == L'"' || text[i] == L'\'' || text[i] == L'{')) {
      const wchar_t open = text[i];
      const wchar_t close = open == L'{' ? L'}' : open;
      const std::size_t quoteAt = i++;
      for (;;) {
        // An unterminated value fails at its opening character.
        if (i >= n) malformed(quoteAt);
        if (text[i] == close) {
          // A doubled closing character stands for one: "{a}}b}" reads a}b, and 'it''s' reads
          // it's.
          if (i + 1 < n && text[i + 1] == close) {
            value += close;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += text[i++];
      }
      while (i < n && isBlank(text[i])) ++i;
      // After the closing character, only blanks and then ';' or the end may follow: 'a'b fails.
      if (i < n && text[i] != L';') malformed(i);
    } else {
      const std::size_t start = i;
      while (i < n && text[i] != L';') ++i;
      // Plain values run to the next ';' and are trimmed: "k= b c ;" gives "b c".
      value = trim(text.substr(start, i - start));
    }
    // An empty key, as in "=x", is malformed at the key's start.
    if (key.empty()) malformed(keyStart);
    bool replaced = false;
    for (std::size_t k = 0; k < out.pairs_.size(); ++k)
      if (equalsAsciiNoCase(out.pairs_[k].first, key)) out.pairs_[k].second = value, out.quoted_[k] = quoted, replaced = true;
    if (!replaced) {
      out.pairs_.emplace_back(std::move(key), std::move(value));
      out.quoted_.push_back(quoted);
    }
  }
  return out;
}

// A missing key and an empty value both give ""; has tells them apart.
std::wstring ConnectionString::get(const std::wstring& key) const {
  for (const auto& p : pairs_)
    if (equalsAsciiNoCase(p.first, key)) return p.second;
  return {};
}

bool ConnectionString::isQuoted(const std::wstring& key) const {
  for (std::size_t k = 0; k < pairs_.size(); ++k)
    if (equalsAsciiNoCase(pairs_[k].first, key)) return quoted_[k];
  return false;
}

bool ConnectionString::has(const std::wstring& key) const {
  for (const auto& p : pairs_)
    if (equalsAsciiNoCase(p.first, key)) return true;
  return false;
}

std::wstring quoteValue(const std::wstring& value) {
  // Quoting is needed for separators, quotes, edge spaces or a leading brace.
  const bool needs = value.find_first_of(L";=\"'") != std::wstring::npos ||
                     (!value.empty() && (isBlank(value.front()) || isBlank(value.back()) ||
                                         value.front() == L'{'));
  if (!needs) return value;
  // Single quotes are chosen only when the value holds a double quote and no single one: a"b goes
  // in single quotes, while a;b goes in double quotes.
  const wchar_t q = (value.find(L'"') != std::wstring::npos && value.find(L'\'') == std::wstring::npos)
                        ? L'\''
                        : L'"';
  return quoteDoubling(value, q, q);
}

std::wstring quoteOdbcValue(const std::wstring& value) {
  // ODBC readers take quotes as part of a value, so braces are used, including for a value that
  // begins with a quote.
  const bool needs = value.find_first_of(L";={}") != std::wstring::npos ||
                     (!value.empty() && (isBlank(value.front()) || isBlank(value.back()) ||
                                         value.front() == L'"' || value.front() == L'\''));
  if (!needs) return value;
  return quoteDoubling(value, L'{', L'}');
}

namespace {

// Bounds the recursion; past it, a value holding '=' shows as "(not shown)".
constexpr int kMaxNesting = 4;

std::wstring maskPairs(const std::wstring& connectionString, int depth);

// A value may hold a connection string of its own ("Extended Properties", a DSN-less ODBC
// string inside an OLE DB one), and a password inside it must not show either. Such a value
// need not parse as a whole ("text;HDR=Yes"), so it is masked piece by piece.
std::wstring maskValue(const std::wstring& value, int depth) {
  // A value without '=' holds no pairs and is returned as it is.
  if (value.find(L'=') == std::wstring::npos) return value;
  if (depth >= kMaxNesting) return L"(not shown)";
  try {
    // The parse only tests the value; on success the value is rebuilt through maskPairs.
    ConnectionString::parse(value);
    return maskPairs(value, depth + 1);
  } catch (const ComError&) {
    // A value that does not parse as a whole is masked piece by piece below.
  }
  // Fallback: the value is split at every ';' regardless of quotes, and each piece after its '='
  // is masked again one level deeper.
  std::wstring out;
  std::size_t start = 0;
  while (start <= value.size()) {
    const std::size_t end = std::min(value.find(L';', start), value.size());
    const std::wstring piece = value.substr(start, end - start);
    const std::size_t equals = piece.find(L'=');
    if (equals != std::wstring::npos) {
      const std::wstring key = piece.substr(0, equals);
      out += isPasswordKey(trim(key)) ? key + L"=****" : key + L"=" + maskValue(piece.substr(equals + 1), depth + 1);
    } else {
      out += piece;
    }
    // Separators are kept between pieces; the loop condition also visits the empty piece after a
    // trailing ';', so "a=1;" comes back as "a=1;".
    if (end < value.size()) out += L";";
    start = end + 1;
  }
  return out;
}

// The string is rebuilt rather than edited, so the output has the parsed spellings, one entry per
// key and a ';' after each pair, with values re-quoted by quoteValue.
std::wstring maskPairs(const std::wstring& connectionString, int depth) {
  const ConnectionString cs = ConnectionString::parse(connectionString);
  std::wstring out;
  for (const auto& [key, value] : cs.pairs()) {
    out += key + L"=";
    if (isPasswordKey(key))
      out += L"****";
    else
      out += quoteValue(maskValue(value, depth));
    out += L";";
  }
  return out;
}

}  // namespace

// A string that does not parse shows a fixed text and none of its content.
std::wstring maskSecrets(const std::wstring& connectionString) {
  try {
    return maskPairs(connectionString, 0);
  } catch (const ComError&) {
    return L"(connection string not shown)";
  }
}

std::wstring makeJetConnectionString(const std::wstring& path) {
  std::wstring value = path;
  // Only double quotes are doubled inside: the path C:\a;b.mdb becomes "C:\a;b.mdb".
  const bool needsQuotes = path.find_first_of(L";\"'") != std::wstring::npos ||
                           (!path.empty() && (path.front() == L' ' || path.back() == L' '));
  if (needsQuotes) {
    value = L"\"";
    for (wchar_t c : path) {
      if (c == L'"') value += L'"';
      value += c;
    }
    value += L'"';
  }
  return L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + value;
}

}  // namespace orvane::ado
