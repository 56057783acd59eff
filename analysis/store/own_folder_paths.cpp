#include "analysis/store/own_folder_paths.h"

#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "platform/oleaut/utf8.h"
#include "platform/win32/file_ops.h"

namespace orvane {

namespace {

// The non-empty components between the '/'.
std::vector<std::wstring> componentsOf(const std::wstring& path) {
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find(L'/', start), path.size());
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// True when nothing is at path (links followed): no entry, or a folder on the way missing. A path
// that cannot be looked at (a folder this process may not read) may lead somewhere.
bool leadsToNothing(const std::wstring& path) {
  struct stat info {};
  return ::stat(toUtf8(path).c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

}  // namespace

std::wstring pathInOwnFolder(const std::wstring& stored, const std::wstring& ownFolder) {
  if (stored.empty() || stored.front() != L'/') return stored;
  std::wstring folder = ownFolder;
  while (folder.size() > 1 && folder.back() == L'/') folder.pop_back();
  if (stored.compare(0, folder.size() + 1, folder + L"/") == 0) return stored;
  const std::vector<std::wstring> own = componentsOf(folder);
  const std::vector<std::wstring> parts = componentsOf(stored);
  if (own.size() < 2) return stored;
  const std::wstring& type = own[own.size() - 2];
  const std::wstring& family = own.back();
  // The last "<type>/<family>" with something behind it: a family folder inside another folder
  // of the same names is not the one the path meant.
  for (std::size_t at = parts.size(); at-- > 2;) {
    if (parts[at - 2] != type || parts[at - 1] != family) continue;
    std::wstring place = folder;
    for (std::size_t k = at; k < parts.size(); ++k) {
      if (parts[k] == L"..") return stored;
      if (parts[k] != L".") place += L"/" + parts[k];
    }
    // Folders named like the family's may be any folder of the user's, where a list is kept on
    // purpose: the place where it was written is read while anything is there, and the family's
    // folder only stands in for a place that is gone when it holds the file.
    return leadsToNothing(stored) && fileExists(place) ? place : stored;
  }
  return stored;
}

}  // namespace orvane
