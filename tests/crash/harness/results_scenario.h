// The crash test's results database: a classification run writing events into a new results
// file, committed a few times, and what the next start may find after a cut anywhere in it.
#pragma once

#include <filesystem>
#include <string>

namespace orvane::crash_testing {

inline constexpr char kStoreResults[] = "store-results";
// The same events written into the results database itself, as the automation module's target
// writes them.
inline constexpr char kStoreResultsInPlace[] = "store-results-in-place";

// Writes a few commits of events into a new results database at file as a classification run
// does (beside it, then renamed over it; its folder made first), or inPlace into file itself;
// arm() is called once the folder exists, before the store is opened.
void storeResults(const std::filesystem::path& file, void (*arm)(), bool inPlace);

// After the next opening's repair: no file and nothing beside it, or a database that is whole
// (SQLite's own check) with the main and aspects rows of every event of the run (inPlace: of
// the run's commits so far) and the aspects index. Returns "" when that holds, else what did not.
std::string checkResults(const std::filesystem::path& file, bool inPlace);

}  // namespace orvane::crash_testing
