// How unixODBC's driver manager splits a connection string into keys and values, as measured
// against the installed libodbc (odbc_driver_manager_reading_test.cpp plants a library behind
// each form and sees whether SQLDriverConnect loads it), for the tests and the fuzz target that
// compare the system's reading of a string with the driver manager's:
//
// - before a key it skips every isspace character of the C locale (blank, \t \n \v \f \r) and
//   every ';';
// - a key runs up to the next '=' (a ';' before it is part of the key: "x;DRIVER=a" has the one
//   key "x;DRIVER"); a key without '=' ends the reading; keys are not trimmed at their end, and
//   the driver manager compares them ignoring case;
// - a value that starts with '{' right after the '=' runs to the first '}' that is not doubled
//   ("}}" is one '}'), or to the end; the next key starts right after that '}';
// - any other value runs to the next ';' or the end, blanks and quotes included;
// - a NUL ends the string;
// - of a key given twice the last one counts (DRIVER, DSN, FILEDSN, SAVEFILE alike).
//
// Bytes, not characters: the driver manager reads UTF-8 bytes, and no byte of a multi-byte
// character is isspace.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::testing {

inline bool isDriverManagerSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The key-value pairs in the order the driver manager reads them. With doubledBraces false, a
// braced value ends at its first '}', as FreeTDS reads it.
inline std::vector<std::pair<std::string, std::string>> driverManagerPairs(std::string_view text,
                                                                           bool doubledBraces = true) {
  text = text.substr(0, text.find('\0'));
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    while (i < n && (isDriverManagerSpace(text[i]) || text[i] == ';')) ++i;
    const std::size_t keyStart = i;
    while (i < n && text[i] != '=') ++i;
    if (i >= n) break;
    std::string key(text.substr(keyStart, i - keyStart));
    ++i;
    std::string value;
    if (i < n && text[i] == '{') {
      for (++i; i < n; ++i) {
        if (text[i] != '}') {
          value += text[i];
        } else if (doubledBraces && i + 1 < n && text[i + 1] == '}') {
          value += '}';
          ++i;
        } else {
          ++i;
          break;
        }
      }
    } else {
      const std::size_t valueStart = i;
      while (i < n && text[i] != ';') ++i;
      value = std::string(text.substr(valueStart, i - valueStart));
    }
    pairs.emplace_back(std::move(key), std::move(value));
  }
  return pairs;
}

inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The value the driver manager takes for key (the last one given), or nothing.
inline std::pair<bool, std::string> driverManagerValue(std::string_view text, std::string_view key) {
  std::pair<bool, std::string> found{false, {}};
  for (auto& [k, v] : driverManagerPairs(text))
    if (equalsIgnoringAsciiCase(k, key)) found = {true, v};
  return found;
}

// The key as a reader that trims blanks (as most drivers do) would name it.
inline std::string trimmedKey(const std::string& key) {
  std::size_t b = 0, e = key.size();
  while (b < e && isDriverManagerSpace(key[b])) ++b;
  while (e > b && isDriverManagerSpace(key[e - 1])) --e;
  return key.substr(b, e - b);
}

}  // namespace orvane::testing
