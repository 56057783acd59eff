#include "console/pages/data_source/text_source_files.h"

#include <cerrno>
#include <cwctype>
#include <memory>
#include <string_view>
#include <system_error>

#include "analysis/datasource/quoted_field_tokenizer.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/path.h"
#include "platform/win32/text_lines.h"

namespace orvane {

bool isHeaderName(std::wstring_view text) {
  const std::size_t first = text.find_first_not_of(L" \t\r\n");
  if (first == std::wstring_view::npos) return false;
  const wchar_t c = text[first];
  return std::iswalpha(c) || c == L'_' || c == L'#';
}

bool fileHasHeaderRow(const std::wstring& path) {
  std::unique_ptr<TextLines> lines;
  try {
    lines = std::make_unique<TextLines>(path);
  } catch (const std::system_error& e) {
    if (e.code().value() == ENOENT) return false;
    throw;
  }
  std::string_view bytes;
  if (!lines->next(bytes) || bytes.empty()) return false;
  const std::wstring firstLine = fromUtf8(bytes);
  QuotedFieldTokenizer fields(firstLine, L',');
  while (!fields.atEnd())
    if (!isHeaderName(fields.next())) return false;
  return true;
}

std::wstring jetTableNameOfFile(const std::wstring& path) {
  std::wstring name = fileName(path);
  for (wchar_t& c : name)
    if (c == L'.') c = L'#';
  return name;
}

}  // namespace orvane
