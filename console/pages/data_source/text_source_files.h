// The files behind the page's text kinds: whether a CSV file starts with a header row, the
// table name under which the text back end reads a file, and the comma-separated copy of a
// W3C log that the page reads in its place.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// True when the file's first line splits at "," (a field in double quotes taken whole) into
// fields that all pass isHeaderName; false for a missing file, an empty one, or an empty field.
bool fileHasHeaderRow(const std::wstring& path);
// After leading white space, the first character is a letter, "_" or "#".
bool isHeaderName(std::wstring_view text);

// The table of a text file: its file name with every "." made "#" (data.csv: data#csv).
std::wstring jetTableNameOfFile(const std::wstring& path);

// Where the copy of a W3C log goes: a final ".log" (any case) becomes ".csv"; any other path
// gets ".csv" appended. Folders are never touched, so a log in "x.logs/" stays there.
std::wstring convertedW3CPath(const std::wstring& logPath);
// Writes the copy of the log at convertedW3CPath (replacing it atomically) and returns its
// path. A byte-order mark at the start is left out. The first "#Fields:" line gives the header
// row; every other "#" line is dropped; every line's blank-separated fields are joined by ",",
// a "+" in a field standing for a blank, and a field holding a comma or a double quote is
// quoted (inner quotes doubled); a blank line stays an empty line. Throws
// std::runtime_error naming the file when the log cannot be read or the copy not written, and
// when a symbolic link, another user's file or no regular file stands at the copy's path
// (saveOwnRegularFileAtomically).
std::wstring convertW3CLog(const std::wstring& logPath);

}  // namespace orvane
