// The files behind the page's text kinds: whether a CSV file starts with a header row and the
// table name under which the text back end reads a file (the comma-separated copy of a W3C log
// that the page reads in the log's place is made by analysis/datasource/w3c_log_conversion.h).
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// True when the file's first line splits at "," (a field in double quotes taken whole) into
// fields that all pass isHeaderName; false for a missing file, an empty one, or an empty field.
// Only the first line is read, by the one rule of text files (platform/win32/text_lines.h),
// whose errors are thrown, as a file that cannot be opened as a regular file is.
bool fileHasHeaderRow(const std::wstring& path);
// After leading white space, the first character is a letter, "_" or "#".
bool isHeaderName(std::wstring_view text);

// The table of a text file: its file name with every "." made "#" (data.csv: data#csv).
std::wstring jetTableNameOfFile(const std::wstring& path);

}  // namespace orvane
