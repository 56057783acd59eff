// What a deletion of a model's or report's folder takes at that folder's place, decided once,
// before anything is checked or written.
//
// A folder there is the model's or report's own. A symbolic link there is what an administrator
// lays to keep a model or report on another disk, and the folder it leads to is deleted with it
// only when that folder can be nobody else's: it is no folder of the models folder's tree (not
// the models folder, a type folder, another model's or report's folder, nor a folder holding
// one of them), and it belongs to the user who owns the link, as the kernel follows links in
// shared folders only for their owners. Otherwise only the link goes, and the deletion says why.
//
// The followed folder is held open from the start (its identity: file system and number), and
// every check of the deletion looks into that very folder through what is held, so a link made
// to lead elsewhere meanwhile cannot make the deletion look at one folder and remove another:
// the deletion is refused when the link no longer leads to the held folder once its record is
// written.
//
// Before anything changes, the deletion also checks that this process can remove every entry
// and folder it will remove (a read-only mount, a folder of another user's, a folder it may
// not write refuse it, naming the folder and the system's reason).
//
// One thread at a time; not copyable.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/win32/folder_identity.h"

namespace orvane {

// What a deletion decides on for a symbolic link at a folder's place.
struct LinkFacts {
  bool leadsToFolder = false;
  unsigned linkOwner = 0;
  unsigned folderOwner = 0;
  // The folder it leads to is the models folder or a type folder, lies inside one, or holds one.
  bool withinModelsTree = false;
};
// "" when a deletion follows the link to its folder; otherwise why it does not, as the rest of
// a sentence ("it leads to ...").
std::wstring whyLinkIsNotFollowed(const LinkFacts& facts, const std::wstring& linkedPath);

class DeletionTarget {
 public:
  // place: the model's or report's folder; typeFolder: the folder of the model files. recorded:
  // for a start completing a deletion, the folder its record says the link led to, the only one
  // followed (nothing recorded: the link is not followed); null for a new deletion.
  DeletionTarget(const std::wstring& place, const std::wstring& typeFolder,
                 const std::optional<FolderIdentity>* recorded = nullptr);
  ~DeletionTarget();
  DeletionTarget(const DeletionTarget&) = delete;
  DeletionTarget& operator=(const DeletionTarget&) = delete;

  const std::wstring& place() const noexcept { return place_; }
  bool isLink() const noexcept { return isLink_; }
  // The followed folder's identity, for the intent record; nothing for a plain folder or a
  // link that is not followed.
  std::optional<FolderIdentity> linkedFolder() const;
  // For a link that is not followed: why, as a sentence for the deletion's answer.
  const std::wstring& notFollowed() const noexcept { return notFollowed_; }
  // The path through which the checks reach the folder's entries (the held folder for a
  // followed link); "" for a link not followed or nothing there.
  std::wstring checkedPath() const;
  // The folder's name for the user: place, or the followed folder's own path.
  const std::wstring& shownPath() const noexcept { return shown_; }

  // Refuses (std::runtime_error, "...; nothing was deleted") when this process cannot remove
  // an entry or folder the deletion removes: the folders' entries (and, for a model, its report
  // folders'), the folder itself from its parent, and the place's entry from its parent.
  void checkRemovable(bool isModel) const;
  // Refuses when the link no longer leads to the held folder.
  void checkStillLeadsThere() const;

 private:
  std::wstring place_;
  std::wstring shown_;
  std::wstring notFollowed_;
  bool isLink_ = false;
  int fd_ = -1;
  FolderIdentity identity_;
};

// Runs check on the path through which target's folder is reached (nothing when there is none),
// and rethrows what it throws with the folder's own name in place of that path.
void checkThrough(const DeletionTarget& target, const std::function<void(const std::wstring&)>& check);

}  // namespace orvane
