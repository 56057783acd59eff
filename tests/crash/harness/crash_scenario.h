// The crash test's store: what the writer prepares, the operations it cuts, and what the checker
// accepts afterwards (the state before the operation or after it, never a mix).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orvane {
class FileSystemSimpleModelTree;
class ModelFamily;
}  // namespace orvane

namespace orvane::crash_testing {

// Writes text to path, making the folders above it.
void writeFile(const std::filesystem::path& path, const std::string& text);
// "" when no work file of a save (a temporary file, an owner lock) stays anywhere below folder;
// else what does. Checked once the store opened: its repair leaves none of a cut save behind.
std::string cutSaveLeftBelow(const std::filesystem::path& folder);
// The family of that name in the tree; std::runtime_error when there is none.
ModelFamily& familyOf(FileSystemSimpleModelTree& tree, const wchar_t* name);

// Points the process's settings (models folder, settings folder, registry) into root.
void useRoot(const std::string& root);

// The store before every operation: the family "Alpha" made from a model type, with two
// clusters, the reports "Report1" and "Weekly", a database source of the family and of "Weekly"
// with their passwords, and mail settings (all of generation 1).
void prepare();

// The results database of a classification of the report "Weekly" of "Alpha" (of the cluster
// made second), where a run starting beside an operation makes its unfinished results.
std::wstring weeklyResultsPath();

// Another folder, a copy of Alpha's beside the root folder ("<root>/../decoy"), put where Alpha
// keeps its folder, as someone beside an operation might: a link at Alpha's place is re-pointed
// to it; otherwise Alpha's folder (when there) moves beside the root ("Alpha-away") and the copy
// takes its place. Only once a deletion has begun (its intent record is there): false before.
bool putDecoyAtAlphasPlace();

// Names of the operations the writer can run.
std::vector<std::string> operationNames();

// Opens the store (which repairs), then calls arm() and runs the operation; throws for an
// unknown name or a failure of the operation.
void runOperation(const std::string& name, void (*arm)());

// Opens the store (which repairs) and checks it after the operation ran whole, was cut
// anywhere, or did not run: every family is the old or the new one, loads, renames and
// deletes, with passwords and mail settings of one generation and no unused password left.
// Returns "" when everything holds, else what did not.
std::string check(const std::string& name);

}  // namespace orvane::crash_testing
