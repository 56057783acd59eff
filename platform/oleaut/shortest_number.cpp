#include "platform/oleaut/shortest_number.h"

namespace orvane {

namespace {

// Large enough for the longest fixed form of a double (309 digits before the point).
constexpr std::size_t kBufferSize = 400;

}  // namespace

std::wstring shortestDoubleText(double v) {
  char buffer[kBufferSize];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::wstring(buffer, result.ptr);
}

std::wstring shortestDoubleText(double v, std::chars_format format) {
  char buffer[kBufferSize];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, format);
  return std::wstring(buffer, result.ptr);
}

}  // namespace orvane
