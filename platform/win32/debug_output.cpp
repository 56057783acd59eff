#include "platform/win32/debug_output.h"

#include <unistd.h>

#include <string>

#include "platform/oleaut/utf8.h"
#include "platform/win32/file_ops.h"

namespace orvane {

void outputDebugString(std::wstring_view text) {
  // Debug output must never fail its caller: a closed or full stderr drops the text.
  writeAll(STDERR_FILENO, toUtf8(text));
}

}  // namespace orvane
