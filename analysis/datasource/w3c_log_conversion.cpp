#include "analysis/datasource/w3c_log_conversion.h"

#include <sys/stat.h>

#include <stdexcept>
#include <string_view>

#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/atomic_save.h"
#include "platform/win32/text_lines.h"

namespace orvane {
namespace {

constexpr std::string_view kFieldsDirective = "#Fields:";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The copy is written in pieces of about this size.
constexpr std::size_t kCopyPieceBytes = std::size_t{1} << 20;

std::string_view trimmedFront(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

// Compared without the C locale's case rules, which a Turkish locale gives another 'I'.
bool endsWithNoCase(const std::wstring& text, std::wstring_view suffix) {
  return text.size() >= suffix.size() && equalNoCase(std::wstring_view(text).substr(text.size() - suffix.size()), suffix);
}

// Appends one W3C line as a CSV line: blanks separate fields, and a "+" inside a field is a blank.
void appendCsvLine(std::string_view line, std::string& out) {
  std::size_t start = 0;
  bool first = true;
  while (start <= line.size()) {
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    const std::string_view field = line.substr(start, end - start);
    if (!first) out += ',';
    first = false;
    const bool quoted = field.find_first_of(",\"") != std::string_view::npos;
    if (quoted) out += '"';
    for (const char c : field) {
      if (c == '"') out += '"';
      out += c == '+' ? ' ' : c;
    }
    if (quoted) out += '"';
    start = end + 1;
  }
  out += '\n';
}

}  // namespace

std::wstring convertedW3CPath(const std::wstring& logPath) {
  if (endsWithNoCase(logPath, L".log")) return logPath.substr(0, logPath.size() - 4) + L".csv";
  return logPath + L".csv";
}

std::wstring convertW3CLog(const std::wstring& logPath,
                           const std::function<void(const W3CConversionProgress&)>& progress) {
  TextLines lines(logPath);
  W3CConversionProgress done;
  struct stat st {};
  if (::fstat(lines.descriptor(), &st) == 0 && st.st_size > 0) done.logBytes = static_cast<std::uint64_t>(st.st_size);
  // The log's folder is any folder: the copy beside it, whose bytes come from the log, is
  // written only as a regular file of this user, never through a link planted at its name.
  const std::wstring target = convertedW3CPath(logPath);
  saveOwnRegularFileAtomically(target, [&](const ContentSink& append) {
    std::string csv;
    csv.reserve(kCopyPieceBytes + 4096);
    bool headerTaken = false;
    std::uint64_t reported = 0;
    std::string_view raw;
    while (lines.next(raw)) {
      // Logs saved by editors often begin with a byte-order mark, which is not part of the first line.
      if (lines.lineStart() == 0 && raw.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        raw.remove_prefix(kByteOrderMark.size());
      const std::string_view line = trimmedFront(raw);
      if (line.empty()) {
        csv += '\n';  // a blank line is a data line too, and stays in the copy
      } else if (line.front() != '#') {
        appendCsvLine(line, csv);
      } else if (!headerTaken && line.substr(0, kFieldsDirective.size()) == kFieldsDirective) {
        headerTaken = true;
        const std::string_view names = trimmedFront(line.substr(kFieldsDirective.size()));
        if (!names.empty()) appendCsvLine(names, csv);
      }
      if (csv.size() >= kCopyPieceBytes) {
        append(csv);
        csv.clear();
      }
      done.bytesRead = lines.position();
      if (progress && done.bytesRead - reported >= kW3CProgressStep) {
        reported = done.bytesRead;
        progress(done);
      }
    }
    append(csv);
  });
  return target;
}

}  // namespace orvane
