#include "platform/win32/debug_output.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/oleaut/utf8.h"

namespace orvane {

void outputDebugString(std::wstring_view text) {
  const std::string bytes = toUtf8(text);
  std::string_view rest = bytes;
  // Debug output must never fail its caller: a closed or full stderr drops the text.
  while (!rest.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace orvane
