// Debugger output (OutputDebugString's stand-in): the text goes to standard error as UTF-8,
// unchanged (no line end is added). Thread-safe: one write per call.
#pragma once

#include <string_view>

namespace orvane {

void outputDebugString(std::wstring_view text);

}  // namespace orvane
