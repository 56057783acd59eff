#include "platform/win32/last_error.h"

#include <cerrno>
#include <cstring>
#include <system_error>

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

namespace {

// Carries the code with the texts above, so a caught system error reads as it always has.
class SystemErrorTexts final : public std::error_category {
 public:
  const char* name() const noexcept override { return "system"; }
  std::string message(int code) const override { return systemErrorText(code); }
};

const std::error_category& systemErrorTexts() {
  static const SystemErrorTexts category;
  return category;
}

}  // namespace

void throwSystemError(int code, const std::string& what) {
  const std::error_code error(code, systemErrorTexts());
  if (what.empty()) throw std::system_error(error);
  throw std::system_error(error, what);
}

bool isRefusedWrite(const std::system_error& failure) noexcept {
  const int code = failure.code().value();
  return code == EROFS || code == EACCES || code == EPERM;
}

}  // namespace orvane
