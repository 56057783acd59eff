// The comma-separated copy of a W3C log, which the text back end reads in the log's place.
//
// The copy is made as the log is read, a line at a time: however large the log, the conversion
// holds one line of it (at most kLongestTextLine bytes) and a block of the copy in memory.
//
// Thread rule: any thread; a run's Stop (the thread's interruption scope,
// platform/win32/interruption.h) ends a conversion within one block of the log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace orvane {

// Where the copy of a W3C log goes: a final ".log" (any case) becomes ".csv"; any other path
// gets ".csv" appended. Folders are never touched, so a log in "x.logs/" stays there.
std::wstring convertedW3CPath(const std::wstring& logPath);

// How far a conversion has come: the bytes of the log read, and its size as the file system
// states it when the conversion starts (0 when it states none, as files of /proc do).
struct W3CConversionProgress {
  std::uint64_t bytesRead = 0;
  std::uint64_t logBytes = 0;
};
// A progress report comes each time another kW3CProgressStep bytes of the log are read.
inline constexpr std::uint64_t kW3CProgressStep = std::uint64_t{8} << 20;

// Writes the copy of the log at convertedW3CPath (replacing it atomically) and returns its
// path. The log's lines are split by the one rule of text files (platform/win32/text_lines.h),
// and a byte-order mark at the start is left out. The first "#Fields:" line gives the header
// row; every other "#" line is dropped; every line's blank-separated fields are joined by ",",
// a "+" in a field standing for a blank, and a field holding a comma or a double quote is
// quoted (inner quotes doubled); a blank line stays an empty line. progress, when given, is
// called as described above, on the calling thread.
// Throws std::runtime_error naming the file when the log cannot be read (it is missing, no
// regular file, or holds a line longer than kLongestTextLine) or the copy not written, and when
// a symbolic link, another user's file or no regular file stands at the copy's path
// (saveOwnRegularFileAtomically); ComError E_ABORT when stopped. On any failure the copy that
// stood there before is left as it was.
std::wstring convertW3CLog(const std::wstring& logPath,
                           const std::function<void(const W3CConversionProgress&)>& progress = {});

}  // namespace orvane
