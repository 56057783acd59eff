#include "console/pages/baseline/list_import.h"

#include <QString>
#include <algorithm>
#include <set>

#include "console/pages/baseline/training_strings.h"
#include "platform/ui/plain_text.h"
#include "platform/ui/qt_text.h"

namespace orvane {

namespace {

// Shows this many refused lines at most; the rest are counted.
constexpr std::size_t kRefusedLinesShown = 10;
// A refused line is shown up to this many characters: a line of a file can be megabytes long.
constexpr std::size_t kRefusedLineShownLength = 40;

constexpr wchar_t kByteOrderMark = 0xFEFF;
constexpr wchar_t kReplacementCharacter = 0xFFFD;

// What a list of the kind holds, in words: its rule (kNoPort, ...) and one value's name.
struct KindWords {
  const wchar_t* rule;
  const wchar_t* value;
};

KindWords wordsOf(ListKind kind) {
  switch (kind) {
    case ListKind::Ports:
      return {training_text::kNoPort, training_text::kPortValue};
    case ListKind::Addresses:
      return {training_text::kNoAddress, training_text::kAddressValue};
    default:
      return {training_text::kNoService, training_text::kServiceValue};
  }
}

bool isHeader(const std::wstring& line, ListKind kind) {
  if (kind == ListKind::Services) return true;
  return line.find_first_of(L"0123456789") == std::wstring::npos;
}

// A line of a text file: no control character but the tab, no byte that was not UTF-8.
bool isTextLine(const std::wstring& line) {
  return std::none_of(line.begin(), line.end(), [](wchar_t c) {
    return (c < 0x20 && c != L'\t') || c == 0x7F || c == kReplacementCharacter;
  });
}

std::wstring shownLine(const std::wstring& line) {
  if (line.size() <= kRefusedLineShownLength) return line;
  return line.substr(0, kRefusedLineShownLength) + L"\u2026";
}

// The refused lines, as many as are shown, and the count of the others.
std::wstring refusedLinesText(const std::vector<RefusedListLine>& refused) {
  std::wstring text;
  for (std::size_t i = 0; i < refused.size() && i < kRefusedLinesShown; ++i)
    text += L"\n" + fromQString(toQString(training_text::kRefusedLine)
                                    .arg(plainOneLine(shownLine(refused[i].line)), toQString(refused[i].why)));
  if (refused.size() > kRefusedLinesShown)
    text += L"\n" + fromQString(toQString(training_text::kImportRefusedMore).arg(refused.size() - kRefusedLinesShown));
  return text;
}

}  // namespace

ImportedListLines importListLines(const ListFile& file, ListKind kind) {
  ImportedListLines lines;
  std::wstring header = file.header;
  if (!header.empty() && header.front() == kByteOrderMark) header.erase(0, 1);
  if (!isTextLine(header) || !std::all_of(file.values.begin(), file.values.end(), isTextLine)) {
    lines.text = false;
    return lines;
  }
  std::set<std::wstring> taken;
  const auto take = [&](const std::wstring& line) {
    // A port or address has no blanks: "8080 " in quotes is 8080.
    const std::wstring value = kind == ListKind::Services ? line : unquoteListValue(line);
    std::wstring why = whyNotListValue(value, kind);
    if (why.empty() && !taken.insert(listValueKey(value, kind)).second) why = training_text::kListedTwice;
    if (why.empty())
      lines.values.push_back(value);
    else
      lines.refused.push_back({value, why});
  };
  if (!header.empty() && !isHeader(header, kind)) take(unquoteListValue(header));
  for (const std::wstring& value : file.values) take(value);
  return lines;
}

std::wstring nothingImportedText(const std::wstring& path, const ImportedListLines& lines, ListKind kind) {
  if (!lines.text) return fromQString(toQString(training_text::kImportNotText).arg(plainOneLine(path)));
  return fromQString(toQString(training_text::kImportNoValue)
                         .arg(plainOneLine(path), toQString(wordsOf(kind).value), toQString(wordsOf(kind).rule))) +
         refusedLinesText(lines.refused);
}

std::wstring refusedImportText(const std::wstring& path, std::size_t taken, const std::vector<RefusedListLine>& refused,
                               ListKind kind) {
  return fromQString(toQString(training_text::kImportRefused)
                         .arg(plainOneLine(path), QString::number(taken), toQString(wordsOf(kind).rule))) +
         refusedLinesText(refused);
}

}  // namespace orvane
