// Connection strings: "key=value;key=value" as OLE DB and ODBC write them.
//
// Parsing accepts values quoted with "..." or '...' (the quote doubled inside) and ODBC's
// {...} (a '}' doubled inside) where the quote or brace follows the '=' at once; keys are
// trimmed of blanks and matched ignoring case; a later key replaces an earlier one. Control
// characters are refused anywhere in the string: ODBC's driver manager skips every isspace
// character before a key, so a key behind a vertical tab would pass a check that did not.
// Builders escape every value they insert with quoteValue / quoteOdbcValue, so a ';' or '='
// inside a password or a path cannot add keywords. What a string may name is judged by
// connection_rules.h.
//
// Stateless functions; ConnectionString is a plain value.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvane::ado {

class ConnectionString {
 public:
  // Throws ComError E_INVALIDARG ("The connection string is malformed near ...") for an
  // unterminated quote, a pair without '=' or text after a closing quote, and for a control
  // character anywhere (refuseControlCharacters). The text of the error never holds values.
  static ConnectionString parse(const std::wstring& text);

  // The value of key (ignoring case), or "" when absent.
  std::wstring get(const std::wstring& key) const;
  bool has(const std::wstring& key) const;
  // Whether the key's value was written in quotes ("..." or '...'), which OLE DB reads as
  // quoting and ODBC's readers read as part of the value.
  bool isQuoted(const std::wstring& key) const;
  const std::vector<std::pair<std::wstring, std::wstring>>& pairs() const noexcept { return pairs_; }

 private:
  std::vector<std::pair<std::wstring, std::wstring>> pairs_;
  std::vector<bool> quoted_;  // per pair
};

// value as it may stand after "key=" in an OLE DB connection string: unchanged when it holds
// none of ; = " ' and no surrounding blanks, else enclosed in double quotes (or single quotes
// when it holds a double quote and no single one) with the enclosing quote doubled inside.
std::wstring quoteValue(const std::wstring& value);

// value for an ODBC connection string: enclosed in braces, every '}' doubled, when it holds
// any of ; = { } or surrounding blanks; else unchanged.
std::wstring quoteOdbcValue(const std::wstring& value);

// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" and the path of a database the system writes
// itself; a path holding ';', a quote or leading or trailing blanks is written in double quotes
// with inner double quotes doubled, so it cannot add attributes to the connection string.
std::wstring makeJetConnectionString(const std::wstring& path);

// The connection string with the values of password keys (PWD, Password, and the two
// forms "Jet OLEDB:Database Password") replaced by "****", for diagnostics and error texts,
// also inside values that hold key=value lists of their own ("Extended Properties"), nested up
// to four deep (deeper lists show as "(not shown)"). Text that does not parse is replaced by
// "(connection string not shown)".
std::wstring maskSecrets(const std::wstring& connectionString);

// Whether c is a control character: U+0000 to U+001F or U+007F.
constexpr bool isControlCharacter(wchar_t c) noexcept {
  return static_cast<std::uint32_t>(c) < 0x20 || c == 0x7f;
}

// Throws ComError E_INVALIDARG naming the first control character of text and where it stands;
// what names the text in the message ("The password"). No value is shown.
void refuseControlCharacters(const std::wstring& text, const wchar_t* what = L"The connection string");

// ASCII case folding of identifiers and keys (locale-independent).
bool equalsAsciiNoCase(const std::wstring& a, const std::wstring& b) noexcept;
std::wstring lowerAscii(std::wstring text);

}  // namespace orvane::ado
