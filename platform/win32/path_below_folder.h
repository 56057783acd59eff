// Whether a path that data gives names a place inside a folder the system keeps its files in
// (the models folder, the built-in model types), judged by the path's own components.
//
// An administrator may lay such a folder out over other disks: a model's folder a symbolic
// link to a folder there, or a mount point. Those links are the tree's own: a path below the
// folder's name is inside wherever its links lead, and it is never resolved to be judged. What
// keeps data from naming a place elsewhere is its text: an absolute path that does not start
// with the folder's name is outside, and so is any path holding a ".." component (after a link
// ".." climbs from where the link leads, which the text does not show), wherever it would end.
// A path that reaches the folder only through a link placed outside it is outside.
//
// Reads the file system only to resolve folder (so that both its spelling as written and its
// real path count); never throws but std::bad_alloc. Thread-safe.
#pragma once

#include <filesystem>
#include <optional>

namespace orvane {

// The part of path below folder: empty when path is folder itself, nothing when path is not
// there. path must be absolute and hold no ".." component; "." components and repeated or
// trailing separators do not count. folder must be absolute; it counts as written (when that
// holds no "..") and with its links resolved.
std::optional<std::filesystem::path> pathBelowFolder(const std::filesystem::path& path,
                                                     const std::filesystem::path& folder);

}  // namespace orvane
