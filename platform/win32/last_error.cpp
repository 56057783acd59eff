#include "platform/win32/last_error.h"

#include <cstring>
#include <stdexcept>

namespace orvane {

std::string systemErrorText(int code) {
  if (code == 0) {
    return "A Win32 API call returned bad result, but no additional error info was available.";
  }
  // strerrordesc_np gives null for codes the C library does not know, where strerror would
  // invent "Unknown error N"; the system's own wording is kept for that case.
  if (const char* text = strerrordesc_np(code)) return text;
  return "Unknown Error (" + std::to_string(static_cast<unsigned long>(static_cast<unsigned>(code))) +
         ") occured. No additional error info is available.";
}

void throwSystemError(int code, const std::string& what) {
  std::string text = systemErrorText(code);
  if (!what.empty()) text = what + ": " + text;
  throw std::runtime_error(text);
}

}  // namespace orvane
