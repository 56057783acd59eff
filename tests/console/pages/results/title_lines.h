// The lines of a results view's title, and the title without its lines about the runs
// (last_analyze_lines.h: the last Analyze, the run that made the results), for the tests of what
// a title says of the results themselves.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace orvane::testing {

inline std::vector<std::wstring> titleLinesOf(const std::wstring& title) {
  std::vector<std::wstring> lines;
  std::wstringstream text(title);
  for (std::wstring line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

inline bool isRunLine(const std::wstring& line) {
  for (const wchar_t* start : {L"         Results of the Analyze of ", L"         Last Analyze, ",
                               L"         These results are of an earlier Analyze"})
    if (line.starts_with(start)) return true;
  return false;
}

inline std::wstring titleBeyondRuns(const std::wstring& title) {
  std::wstring rest;
  for (const std::wstring& line : titleLinesOf(title))
    if (!isRunLine(line)) rest += (rest.empty() ? L"" : L"\n") + line;
  return rest;
}

}  // namespace orvane::testing
