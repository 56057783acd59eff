// The build id the linker put into the running program (its GNU build-id note), as lower-case
// hex: it names one build exactly, so a report quoting it tells which binary was run. Empty
// when the program carries none. Thread-safe.
#pragma once

#include <string>

namespace orvane {

std::string programBuildId();

}  // namespace orvane
