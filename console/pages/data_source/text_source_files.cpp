/*
 * Inspects text files for the data-source page. fileHasHeaderRow reads only the first line,
 * decodes it as UTF-8 and tests each comma-separated field with isHeaderName. jetTableNameOfFile
 * builds a table name from the file name alone.
 */
#include "console/pages/data_source/text_source_files.h"

#include <cerrno>
#include <memory>
#include <string_view>
#include <system_error>

#include "analysis/datasource/quoted_field_tokenizer.h"
#include "platform/oleaut/char_classes.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/path.h"
#include "platform/win32/text_lines.h"

namespace orvane {

bool isHeaderName(std::wstring_view text) {
  const std::size_t first = text.find_first_not_of(L" \t\r\n");
  if (first == std::wstring_view::npos) return false;
  const wchar_t c = text[first];
  // A letter under every locale: ASCII ones, and from U+00C0 on, but for the signs x and /.
  return isAsciiLetter(c) || (c >= 0xC0 && c != 0xD7 && c != 0xF7) || c == L'_' || c == L'#';
}

bool fileHasHeaderRow(const std::wstring& path) {
  std::unique_ptr<TextLines> lines;
  try {
    lines = std::make_unique<TextLines>(path);
  } catch (const std::system_error& e) {
    // Only a missing file maps to false; any other system error from opening the file propagates
    // to the caller.
    if (e.code().value() == ENOENT) return false;
    throw;
  }
  std::string_view bytes;
  // An empty first line counts as no header. A first line of "Name,Age" passes because both fields
  // start with a letter, while "Name,42" fails on its second field.
  if (!lines->next(bytes) || bytes.empty()) return false;
  const std::wstring firstLine = fromUtf8(bytes);
  QuotedFieldTokenizer fields(firstLine, L',');
  while (!fields.atEnd())
    if (!isHeaderName(fields.next())) return false;
  return true;
}

std::wstring jetTableNameOfFile(const std::wstring& path) {
  std::wstring name = fileName(path);
  // Every dot is replaced, not just the last one, so "a.b.csv" becomes "a#b#csv".
  for (wchar_t& c : name)
    if (c == L'.') c = L'#';
  return name;
}

}  // namespace orvane
