#include "console/shell/export_to_csv.h"

#include <string_view>

#include "platform/oleaut/utf8.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {
namespace {

// What an export onto a sink hands it at once.
constexpr std::size_t kSinkPiece = 1 << 20;

// The characters a spreadsheet may split a line into cells on, or the file into lines, whatever
// separator the file was written with: one that splits on its own list separator (';' where the
// decimal mark is a comma) opens a comma file so.
constexpr std::wstring_view kSplitCharacters = L",;\t|\r\n";

// Every character a spreadsheet may split cells or lines on, whichever separator it was told.
bool needsQuotes(const std::wstring& field, const std::wstring& separator) {
  return field.find_first_of(L".,;\t|\"\r\n") != std::wstring::npos ||
         (!separator.empty() && field.find(separator) != std::wstring::npos);
}

bool isDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// A signed decimal number, its fraction after '.' or ',', with an optional exponent: what a
// spreadsheet reads as a number, never as a formula.
bool isPlainNumber(std::wstring_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) ++i;
  std::size_t digits = 0;
  bool separator = false;
  for (; i < text.size(); ++i) {
    if (isDigit(text[i])) {
      ++digits;
    } else if ((text[i] == L'.' || text[i] == L',') && !separator) {
      separator = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == L'e' || text[i] == L'E')) {
    ++i;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) ++i;
    const std::size_t exponentStart = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    if (i == exponentStart) return false;
  }
  return i == text.size();
}

bool startsFormula(std::wstring_view field) {
  if (field.empty() || std::wstring_view(L"=+-@\t\r").find(field.front()) == std::wstring_view::npos) return false;
  return field != L"-" && !isPlainNumber(field);
}

// The cell as written: an apostrophe before it when it would start a formula, and one after
// every split character whose piece (up to the same character again, or the cell's end) would,
// its leading quotation marks aside: the file then holds no text a spreadsheet can take for the
// start of a formula cell, whichever character it splits on. A cell holding a split character is
// quoted, so the last piece of one is followed by a quotation mark and a number there stays one.
std::wstring guarded(const std::wstring& field) {
  std::wstring cell;
  if (startsFormula(field)) cell += L'\'';
  for (std::size_t i = 0; i < field.size(); ++i) {
    cell += field[i];
    if (kSplitCharacters.find(field[i]) == std::wstring_view::npos) continue;
    std::wstring_view piece = std::wstring_view(field).substr(i + 1);
    piece = piece.substr(0, piece.find(field[i]));
    const std::size_t text = piece.find_first_not_of(L'"');
    if (text != std::wstring_view::npos && startsFormula(piece.substr(text))) cell += L'\'';
  }
  return cell;
}

}  // namespace

std::string csvField(const std::wstring& field, const std::wstring& separator) {
  const std::wstring cell = guarded(field);
  if (!needsQuotes(cell, separator)) return toUtf8(cell);
  std::wstring quoted;
  quoted.reserve(cell.size() + 2);
  quoted += L'"';
  for (wchar_t c : cell) {
    if (c == L'"') quoted += L'"';
    quoted += c;
  }
  quoted += L'"';
  return toUtf8(quoted);
}

std::optional<std::wstring> chooseCsvFile() {
  auto chosen = userDialogs().chooseSaveFile(nullptr, L"Export", L"", L"*.csv (*.csv);;*.* (*)", L"csv");
  if (chosen && chosen->empty()) chosen.reset();
  return chosen;
}

Export2Csv::~Export2Csv() { close(); }

bool Export2Csv::open(const std::wstring& fileName, std::int32_t rowCount,
                      const std::vector<std::wstring>& headerFields, const std::wstring& separator) {
  close();
  fileName_ = fileName;
  rowCount_ = rowCount;
  separator_ = separator;
  lineEnd_ = L"\r\n";
  if (fileName_.empty()) {
    const auto chosen = chooseCsvFile();
    if (!chosen) return false;
    fileName_ = *chosen;
  }
  file_ = std::fopen(toUtf8(fileName_).c_str(), "wb");
  if (!file_) return false;
  writeLine(headerFields);
  return true;
}

void Export2Csv::openOnto(const ContentSink& sink, const std::vector<std::wstring>& headerFields,
                          const std::wstring& separator) {
  close();
  separator_ = separator;
  lineEnd_ = L"\r\n";
  sink_ = &sink;
  writeLine(headerFields);
}

bool Export2Csv::writeRow(std::int32_t, const std::vector<std::wstring>& fields) {
  if (!file_ && !sink_) return false;
  return writeLine(fields);
}

void Export2Csv::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  sink_ = nullptr;
  pending_.clear();
  fileName_.clear();
}

bool Export2Csv::finish() {
  if (sink_) {
    const ContentSink& sink = *sink_;
    const std::string rest = std::move(pending_);
    close();
    sink(rest);
    return true;
  }
  if (!file_) return false;
  const bool written = std::ferror(file_) == 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  fileName_.clear();
  return written && closed;
}

bool Export2Csv::writeLine(const std::vector<std::wstring>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += toUtf8(separator_);
    line += csvField(fields[i], separator_);
  }
  // A line counts as written when all of it, its end included, reached the file.
  line += toUtf8(lineEnd_);
  if (sink_) {
    pending_ += line;
    if (pending_.size() >= kSinkPiece) {
      (*sink_)(pending_);
      pending_.clear();
    }
    return true;
  }
  return std::fwrite(line.data(), 1, line.size(), file_) == line.size();
}

}  // namespace orvane
