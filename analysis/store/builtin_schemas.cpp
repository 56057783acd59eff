#include "analysis/store/builtin_schemas.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "platform/oleaut/utf8.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/path.h"
#include "platform/win32/path_utilities.h"
#include "platform/xml/xml_document.h"

namespace orvane {
namespace {

constexpr const wchar_t* kTemporarySuffix = L".install";

std::wstring temporaryPrefix(const std::wstring& component) { return L"." + component + L"."; }

std::wstring temporaryName(const std::wstring& component) {
  return temporaryPrefix(component) + std::to_wstring(::getpid()) + kTemporarySuffix;
}

bool processIsGone(const std::wstring& pid) {
  if (pid.empty() || pid.find_first_not_of(L"0123456789") != std::wstring::npos || pid.size() > 9) return false;
  return ::kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH;
}

// Temporaries of this component that installs cut by a crash left behind.
void removeCutInstalls(const std::wstring& modelsFolder, const std::wstring& component,
                       const std::vector<std::wstring>& entries) {
  const std::wstring prefix = temporaryPrefix(component);
  const std::wstring suffix = kTemporarySuffix;
  for (const std::wstring& entry : entries) {
    if (entry.size() <= prefix.size() + suffix.size() || entry.rfind(prefix, 0) != 0 ||
        entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    if (!processIsGone(entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size()))) continue;
    try {
      deleteFile(concatPath(modelsFolder, entry));
    } catch (const std::exception&) {
      // Left for the next start: it is hidden and in nobody's way.
    }
  }
}

void install(const std::wstring& from, const std::wstring& modelsFolder, const std::wstring& component) {
  const std::wstring target = concatPath(modelsFolder, component);
  if (entryKindNoFollow(target) != EntryKind::Missing) return;
  const std::wstring temporary = concatPath(modelsFolder, temporaryName(component));
  deleteFile(temporary);
  copyFileNoReplace(from, temporary, kLargestXmlDocumentBytes);
  const int error = renameNoReplace(temporary, target);
  if (error != 0) {
    deleteFile(temporary);
    // Another process installed it meanwhile: its copy stands.
    if (error == EEXIST) return;
    throw std::runtime_error(std::strerror(error));
  }
  syncFolder(modelsFolder);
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
