// Atomic replacement of a file's content, for every document and setting the system saves.
//
// The bytes go to a temporary file in the target's folder, which is flushed to disk and then
// takes the target's name. Where the file system makes nameless files it has no name until then,
// and takes the target's name itself when no file stands there; otherwise (and over a file that
// is there) it is named ".<target>.XXXXXX" and renamed over the target: only a crash between
// that naming and the rename (or, without nameless files, at any moment of the save) leaves a
// temporary beside the target, which removeCutSaves takes away. Readers see the old content or
// the new one, never a mix; a save that fails at any step leaves the old file as it was and
// removes the temporary.
// Thread-safe for different targets; concurrent saves of one target leave one of them whole.
//
// The temporary file is held by the saving process from the moment it has a name until the save
// ends (live_work_lock.h: nameless until its rename where the file system allows, else covered
// by its owner lock until it is locked): a temporary that can be taken at once is a crash's
// leftover, one that cannot is a save in progress, of this process or another.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win32/live_work_lock.h"

namespace orvane {

using ContentSink = std::function<void(std::string_view piece)>;
using SaveContent = std::function<void(const ContentSink& append)>;

// Writes bytes to path atomically. With a mode, the file gets exactly that mode (so a file of
// secrets saved with 0600 is 0600 even if the file it replaces was not); without one it keeps
// the permission bits of the file it replaces, and a new file gets 0666 less the umask. A symbolic link at path is
// followed, so the file it points at is replaced. Throws std::runtime_error
// "Cannot save '<path>': <system text>" on failure (missing folder, no permission, disk full).
void saveFileAtomically(const std::wstring& path, std::string_view bytes,
                        std::optional<unsigned> mode = std::nullopt);

// As saveFileAtomically without a mode, for a file too large to be held in memory (an export the
// user asked for): content calls append with each piece in turn. What content throws (a Stop, a
// failed read) ends the save: nothing is at path that was not there before, and a file that
// was there stays as it was.
void saveFileAtomically(const std::wstring& path, const SaveContent& content);

// As saveFileAtomically (keeping the permission bits), and the saved file stays locked until
// the returned object lets it go: for a record that marks work in progress for as long as its
// maker lives.
HeldFile saveFileAtomicallyAndHold(const std::wstring& path, std::string_view bytes);

// As saveFileAtomically (keeping no mode but the umask's), for a file that is not there yet:
// false, with nothing written, when a file is at path already (put there by anyone, at any
// moment before the rename). A symbolic link at path counts as a file there.
bool saveNewFileAtomically(const std::wstring& path, std::string_view bytes);

// As saveFileAtomically, for a file at a path that data names (a text folder's Schema.ini): a
// symbolic link, anything but a regular file, or a file of another user at path is refused
// with std::runtime_error "Cannot save '<path>': it is a symbolic link, ..." (naming what it
// is), before anything is written and again right before the rename; a link put there in
// between is replaced by the rename, never written through. The file keeps its mode.
void saveOwnRegularFileAtomically(const std::wstring& path, std::string_view bytes);
// The same save of content made as it is written, for a copy too large to be held in memory:
// content calls append with each piece in turn (appended to what came before). What content
// throws ends the save, and the old file stays as it was.
void saveOwnRegularFileAtomically(const std::wstring& path, const SaveContent& content);
// Why saveOwnRegularFileAtomically would refuse path as it stands now: "it is a symbolic link",
// "it is not a regular file" or "it belongs to another user"; "" when path is missing or a
// regular file of this user.
std::string whyNotOwnRegularFile(const std::wstring& path);

// The name of the file a save's temporary file belongs to: "<target>" for ".<target>.XXXXXX"
// whose last six characters are ASCII letters and digits (all a save draws them from), "" for
// any other name. Only a name of that shape is ever taken for a temporary file: a file named
// with an extension of its own (".xml", ".cln") has a dot among its last six characters.
std::wstring savedFileOfTemporary(const std::wstring& name);

// Removes the temporary files that saves of path left behind when a crash cut them before their
// rename (".<name>.XXXXXX" beside it), and the owner locks their makers left; a temporary still
// held by its save, or being made, stays. Failures are ignored (what stays is left for the next
// call).
void removeCutSaves(const std::wstring& path) noexcept;

}  // namespace orvane
