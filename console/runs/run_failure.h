// The text a run lists after its "... failed: " prefix for what escaped it.
#pragma once

#include <exception>
#include <string>

#include "analysis/base/notificator.h"

namespace orvane {

// An automation error's description (or the generic automation text with its code), the
// out-of-memory text, the model-without-columns text, what a learning too large for the
// memory needs and which setting to lower, or the error's own message.
std::wstring runFailureText(const std::exception_ptr& error);

// Whether what escaped a run is its user's Stop, heard by a read of its files or other native
// work below the run's own checks (isInterruption), rather than a failure: the run then lists
// runFailureText(error), which says where it stopped, without the "... failed: " prefix.
bool isStopOf(const std::exception_ptr& error, const INotificator& run);

}  // namespace orvane
