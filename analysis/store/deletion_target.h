// What a deletion of a model's or report's folder takes at that folder's place, decided once,
// before anything is checked or written.
//
// A folder there is the model's or report's own, and is taken (held open, a link at its place
// not followed): every check looks into that very folder, and the removal empties that very
// folder, whatever is put at its path meanwhile (held_folder.h). A symbolic link there is never
// followed: what it leads to may be another model's, another models folder's or anybody's, and
// no path tells. Only the link goes, and the deletion says where the data stays for the user to
// delete there.
//
// Before anything changes, the deletion checks that it can remove every entry and folder it
// will remove: a read-only mount, a folder of another user's, a folder it may not write, a
// folder that is a mount point (a model's report folders included) and a file or folder marked
// immutable or append-only refuse it, naming the entry and the reason.
//
// One thread at a time; not copyable.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "analysis/store/store_work_files.h"
#include "platform/win32/folder_identity.h"
#include "platform/win32/held_folder.h"

namespace orvane {

class DeletionTarget {
 public:
  // place: the model's (kind Family) or report's (Report) folder.
  DeletionTarget(const std::wstring& place, StoreFolder kind);

  const std::wstring& place() const noexcept { return place_; }
  bool isLink() const noexcept { return isLink_; }
  // For a link: that only it was deleted and where the data stays, as sentences for the
  // deletion's answer; the same for a model's report folders that are links; "" otherwise.
  const std::wstring& notFollowed() const noexcept { return notFollowed_; }
  // The path through which the checks reach the folder taken; "" for a link or nothing there.
  std::wstring checkedPath() const;
  // The folder's name for the user.
  const std::wstring& shownPath() const noexcept { return place_; }
  // The folder taken; null for a link or nothing there.
  const HeldFolder* folder() const noexcept { return folder_ ? &*folder_ : nullptr; }

  // Refuses (std::runtime_error, "...; nothing was deleted") when this process cannot remove an
  // entry or folder the deletion removes: the folder's entries (and, for a model, its report
  // folders'), the folder itself from its parent, and the place's entry from its parent.
  void checkRemovable() const;
  // Once the deletion moved the place's entry to moved: refuses when that is not the entry taken
  // (another was put at the place meanwhile), having moved it back to the place.
  void checkMovedIsTaken(const std::wstring& moved) const;
  // True when the entry at path is the one taken at the place.
  bool isTakenAt(const std::wstring& path) const;

 private:
  std::wstring place_;
  StoreFolder kind_;
  bool isLink_ = false;
  std::wstring notFollowed_;
  std::optional<FolderIdentity> entry_;
  std::optional<HeldFolder> folder_;
};

// True when the entry name of the family folder is a report's folder that is a symbolic link
// (the report's descriptor lies beside it): it is the report's, and goes itself.
bool isLinkedReportFolder(const HeldFolder& family, const std::wstring& name);

// Runs check on the path through which target's folder is reached (nothing when there is none),
// and rethrows what it throws with the folder's own name in place of that path.
void checkThrough(const DeletionTarget& target, const std::function<void(const std::wstring&)>& check);
// Runs work on folder.path() and rethrows what it throws with the folder's name for the user in
// place of that path.
void reachedAs(const HeldFolder& folder, const std::function<void(const std::wstring&)>& work);

}  // namespace orvane
