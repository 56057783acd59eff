#include "platform/win32/path_below_folder.h"

#include <system_error>
#include <vector>

namespace orvane {
namespace {

namespace fs = std::filesystem;

bool climbs(const fs::path& path) {
  for (const fs::path& part : path)
    if (part == "..") return true;
  return false;
}

// The rest of path after the parts of folder, compared part by part so that "Models2" is not
// taken for a place inside "Models"; nothing when folder's parts do not start path.
std::optional<fs::path> restAfter(const fs::path& path, const fs::path& folder) {
  auto part = path.begin();
  for (const fs::path& folderPart : folder) {
    if (folderPart.empty()) continue;  // a trailing separator
    while (part != path.end() && part->empty()) ++part;
    if (part == path.end() || *part != folderPart) return std::nullopt;
    ++part;
  }
  fs::path rest;
  for (; part != path.end(); ++part)
    if (!part->empty()) rest /= *part;
  return rest;
}

}  // namespace

std::optional<fs::path> pathBelowFolder(const fs::path& path, const fs::path& folder) {
  if (!path.is_absolute() || !folder.is_absolute() || climbs(path)) return std::nullopt;
  const fs::path wanted = path.lexically_normal();
  std::vector<fs::path> spellings;
  if (!climbs(folder)) spellings.push_back(folder.lexically_normal());
  std::error_code error;
  const fs::path real = fs::weakly_canonical(folder, error);
  if (!error) spellings.push_back(real);
  for (const fs::path& spelling : spellings)
    if (std::optional<fs::path> rest = restAfter(wanted, spelling)) return rest;
  return std::nullopt;
}

}  // namespace orvane
