// Widths of list columns: the width a page asks for, widened where the text a column usually
// holds would not fit at the user's font size. GUI thread only (reads the application font).
#pragma once

#include <cstdint>
#include <string>

namespace orvane {

// width (in pixels) or, when larger, the width widestText needs with a margin.
std::int32_t fittedColumnWidth(std::int32_t width, const std::wstring& widestText);

}  // namespace orvane
