// Turning failed system calls and COM failures into the library's exceptions.
// Stateless; thread-safe.
#pragma once

#include <string>

#include "platform/oleaut/hresult.h"

namespace orvane {

// Returns when succeeded is true. Otherwise throws std::runtime_error whose message is the
// system's one-line text for errno (see systemErrorText in platform/win32/last_error.h): call it
// right after the failing call, before anything else can change errno.
void checkWin32Result(bool succeeded);

// Throws ComError carrying hr, the description and the source.
[[noreturn]] void raiseComError(HRESULT hr, const std::wstring& source, const std::wstring& description);

}  // namespace orvane
