#include "analysis/store/builtin_schemas.h"

#include <cerrno>
#include <exception>
#include <optional>
#include <stdexcept>

#include "platform/oleaut/utf8.h"
#include "platform/win32/atomic_save.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/last_error.h"
#include "platform/win32/live_work_lock.h"
#include "platform/win32/path.h"
#include "platform/win32/path_utilities.h"
#include "platform/xml/xml_document.h"

namespace orvane {
namespace {

// What older versions named a copy being installed: ".<component>.<process id>.install".
constexpr const wchar_t* kOldTemporarySuffix = L".install";

// What installs cut by a crash left of this component: the temporaries of its saves, and those
// of older versions. Those held by a live install stay, whatever process has the id an older
// version put in the name now.
void removeCutInstalls(const std::wstring& modelsFolder, const std::wstring& component,
                       const std::vector<std::wstring>& entries) {
  removeCutSaves(concatPath(modelsFolder, component));
  const std::wstring prefix = L"." + component + L".";
  const std::wstring suffix = kOldTemporarySuffix;
  for (const std::wstring& entry : entries) {
    if (entry.size() <= prefix.size() + suffix.size() || entry.rfind(prefix, 0) != 0 ||
        entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::wstring path = concatPath(modelsFolder, entry);
    try {
      // Held until it is gone, as removeLeftWork holds what it removes.
      if (const std::optional<HeldFile> left = lockIfNotLive(path)) deleteFile(path);
    } catch (const std::exception&) {
      // Left for the next start: it is hidden and in nobody's way.
    }
  }
}

void install(const std::wstring& from, const std::wstring& modelsFolder, const std::wstring& component) {
  const std::wstring target = concatPath(modelsFolder, component);
  if (entryKindNoFollow(target) != EntryKind::Missing) return;
  const std::optional<std::string> bytes = readWholeDataFile(from, kLargestXmlDocumentBytes);
  if (!bytes) throw std::runtime_error("Cannot read '" + toUtf8(from) + "': " + systemErrorText(ENOENT));
  // Written whole and put in place without replacing: another process that installed it
  // meanwhile keeps its copy, and so does a user who put one there.
  saveNewFileAtomically(target, *bytes);
}

}  // namespace

std::vector<std::wstring> installBuiltinSchemas(const std::wstring& builtinFolder, const std::wstring& modelsFolder) {
  std::vector<std::wstring> problems;
  const std::wstring scripts = concatPath(builtinFolder, L"Scripts");
  // As the catalogue, an installation without the folder has no types and nothing to install.
  if (!directoryExists(scripts)) return problems;
  std::vector<std::wstring> components;
  std::vector<std::wstring> present;
  try {
    for (const std::wstring& entry : listEntries(scripts))
      if (matchesWildcard(entry, L"*.wsc") && fileExists(concatPath(scripts, entry))) components.push_back(entry);
    if (components.empty()) return problems;
    createDirectoryTree(modelsFolder);
    present = listEntries(modelsFolder);
  } catch (const std::exception& e) {
    problems.push_back(modelsFolder + L": The analysis components cannot be installed: " + fromUtf8(e.what()));
    return problems;
  }
  for (const std::wstring& component : components) {
    try {
      removeCutInstalls(modelsFolder, component, present);
      install(concatPath(scripts, component), modelsFolder, component);
    } catch (const std::exception& e) {
      problems.push_back(concatPath(modelsFolder, component) + L": The analysis component cannot be installed: " +
                         fromUtf8(e.what()));
    }
  }
  return problems;
}

}  // namespace orvane
