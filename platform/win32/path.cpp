/*
 * Joins and splits '/'-separated path texts without touching the disk.
 */
#include "platform/win32/path.h"

namespace orvane {

std::wstring joinPath(std::wstring_view folder, std::wstring_view name) {
  if (folder.empty()) return std::wstring(name);
  if (name.empty()) return std::wstring(folder);
  std::wstring out(folder);
  const bool folderEnds = folder.back() == L'/';
  const bool nameStarts = name.front() == L'/';
  // Only one '/' is dropped: "a/" and "/b" give "a/b", and "a" and "b" also give "a/b".
  if (folderEnds && nameStarts) {
    name.remove_prefix(1);
  } else if (!folderEnds && !nameStarts) {
    out.push_back(L'/');
  }
  out.append(name);
  return out;
}

std::wstring parentFolder(std::wstring_view path) {
  const auto slash = path.rfind(L'/');
  if (slash == std::wstring_view::npos) return {};
  // The root's children keep "/" as their parent: "/x" gives "/", while "x" (no slash) gave "".
  if (slash == 0) return L"/";
  return std::wstring(path.substr(0, slash));
}

std::wstring fileName(std::wstring_view path) {
  const auto slash = path.rfind(L'/');
  return std::wstring(slash == std::wstring_view::npos ? path : path.substr(slash + 1));
}

std::wstring fileNameWithoutExtension(std::wstring_view path) {
  std::wstring name = fileName(path);
  const auto dot = name.rfind(L'.');
  // "a.tar.gz" gives "a.tar", and ".profile" (its dot at 0) stays whole.
  if (dot != std::wstring::npos && dot != 0) name.resize(dot);
  return name;
}

}  // namespace orvane
