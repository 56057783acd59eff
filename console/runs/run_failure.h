// The text a run lists after its "... failed: " prefix for what escaped it.
#pragma once

#include <exception>
#include <string>

namespace orvane {

// An automation error's description (or the generic automation text with its code), the
// out-of-memory text, the model-without-columns text, what a learning too large for the
// memory needs and which setting to lower, or the error's own message.
std::wstring runFailureText(const std::exception_ptr& error);

}  // namespace orvane
