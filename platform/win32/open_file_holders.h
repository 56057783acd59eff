// Whether some process holds a file open: how to tell a file in use from one nobody holds where
// a file system keeps a removed file under a name of its own for as long as it is open (FUSE's
// ".fuse_hidden<hex>", NFS's ".nfs<hex>").
//
// Looks through the descriptors of the processes of this machine that this user may look at
// (/proc/<pid>/fdinfo, which names each open file's mount and inode without touching its file
// system, so a file system that stopped answering holds nobody here). Processes of other users
// (unless this one may look at them) and of other machines are not seen. Thread-safe.
#pragma once

#include <string>

namespace orvane {

// True when a process holds the regular file at path open (a link at path is not followed);
// false for anything else, or when nothing is there.
bool isOpenInSomeProcess(const std::wstring& path);

}  // namespace orvane
