#include "platform/oleaut/number_format.h"

namespace orvane {

namespace {

std::wstring widened(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

// to_chars writes as printf would in the C locale, never in the one a host program set.
std::string shortestDoubleText(double v) {
  char buffer[400];  // a fixed-form double has up to 309 integer digits
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

std::string shortestDoubleText(double v, std::chars_format format) {
  char buffer[400];  // a fixed-form double has up to 309 integer digits
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, format);
  return std::string(buffer, r.ptr);
}

std::string doubleTextWithDigits(double v, int significantDigits) {
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, significantDigits);
  return std::string(buffer, r.ptr);
}

std::wstring shortestDoubleWideText(double v) { return widened(shortestDoubleText(v)); }

std::wstring shortestDoubleWideText(double v, std::chars_format format) {
  return widened(shortestDoubleText(v, format));
}

}  // namespace orvane
