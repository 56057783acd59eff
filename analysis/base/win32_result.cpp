/*
 * checkWin32Result reads errno first, before building the message can change it; raiseComError
 * wraps its arguments in ComError.
 */
#include "analysis/base/win32_result.h"

#include <cerrno>
#include <stdexcept>

#include "platform/oleaut/com_error.h"
#include "platform/win32/last_error.h"

namespace orvane {

void checkWin32Result(bool succeeded) {
  if (succeeded) return;
  const int code = errno;
  throw std::runtime_error(systemErrorText(code));
}

void raiseComError(HRESULT hr, const std::wstring& source, const std::wstring& description) {
  throw ComError(hr, description, source);
}

}  // namespace orvane
