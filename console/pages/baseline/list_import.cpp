#include "console/pages/baseline/list_import.h"

#include <QString>

#include "console/pages/baseline/training_strings.h"
#include "platform/ui/qt_text.h"

namespace orvane {

namespace {

// Shows this many refused lines at most; the rest are counted.
constexpr std::size_t kRefusedLinesShown = 20;

const wchar_t* ruleOf(ListKind kind) {
  switch (kind) {
    case ListKind::Ports:
      return training_text::kNoPort;
    case ListKind::Addresses:
      return training_text::kNoAddress;
    default:
      return training_text::kNoService;
  }
}

bool isHeader(const std::wstring& line, ListKind kind) {
  if (kind == ListKind::Services) return true;
  return line.find_first_of(L"0123456789") == std::wstring::npos;
}

}  // namespace

ImportedListLines importListLines(const ListFile& file, ListKind kind) {
  ImportedListLines lines;
  const auto take = [&](const std::wstring& line) {
    // A port or address has no blanks: "8080 " in quotes is 8080.
    const std::wstring value = kind == ListKind::Services ? line : unquoteListValue(line);
    const std::wstring why = whyNotListValue(value, kind);
    if (why.empty())
      lines.values.push_back(value);
    else
      lines.refused.push_back({value, why});
  };
  if (!file.header.empty() && !isHeader(file.header, kind)) take(unquoteListValue(file.header));
  for (const std::wstring& value : file.values) take(value);
  return lines;
}

std::wstring refusedImportText(const std::wstring& path, const std::vector<RefusedListLine>& refused, ListKind kind) {
  std::wstring text =
      fromQString(toQString(training_text::kImportRefused).arg(toQString(path), toQString(ruleOf(kind))));
  for (std::size_t i = 0; i < refused.size() && i < kRefusedLinesShown; ++i)
    text += L"\n" + fromQString(toQString(training_text::kRefusedLine)
                                    .arg(toQString(refused[i].line), toQString(refused[i].why)));
  if (refused.size() > kRefusedLinesShown)
    text += L"\n" + fromQString(toQString(training_text::kImportRefusedMore).arg(refused.size() - kRefusedLinesShown));
  return text;
}

}  // namespace orvane
