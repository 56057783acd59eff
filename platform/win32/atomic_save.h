// Atomic replacement of a file's content, for every document and setting the system saves.
//
// The bytes go to a uniquely named temporary file in the target's folder, which is flushed to
// disk and then renamed over the target. Readers see the old content or the new one, never a
// mix; a save that fails at any step leaves the old file as it was and removes the temporary.
// Thread-safe for different targets; concurrent saves of one target leave one of them whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// Writes bytes to path atomically. With a mode, the file gets exactly that mode (so a file of
// secrets saved with 0600 is 0600 even if the file it replaces was not); without one it keeps
// the permission bits of the file it replaces, and a new file gets 0666 less the umask. A symbolic link at path is
// followed, so the file it points at is replaced. Throws std::runtime_error
// "Cannot save '<path>': <system text>" on failure (missing folder, no permission, disk full).
void saveFileAtomically(const std::wstring& path, std::string_view bytes,
                        std::optional<unsigned> mode = std::nullopt);

}  // namespace orvane
