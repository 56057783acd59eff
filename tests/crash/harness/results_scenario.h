// The crash test's results database: a classification run writing events into a new results
// file, committed a few times, and what the next start may find after a cut anywhere in it.
#pragma once

#include <filesystem>
#include <string>

namespace orvane::crash_testing {

inline constexpr char kStoreResults[] = "store-results";

// Writes a few commits of events into a new results database at file (its folder made
// first); arm() is called once the folder exists, before the store is opened.
void storeResults(const std::filesystem::path& file, void (*arm)());

// No file, an empty database, or one that is whole (SQLite's own check) with every committed
// event's main and aspects rows and nothing of a commit that did not end. Returns "" when that
// holds, else what did not.
std::string checkResults(const std::filesystem::path& file);

}  // namespace orvane::crash_testing
