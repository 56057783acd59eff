// Paths a family file stores that lead into the family's own folder (the port lists its first
// analysis schema reads, which a new family gets copies of): written as full paths, they name
// the folder where the models folder was when they were written. A models folder moved,
// restored or shared under another path keeps them as they are (a peer at the old place, or an
// older program, reads that form), and such a path that leads nowhere any more is read as the
// same place inside the folder where the family is now, when that holds the file. A path that
// leads somewhere is read where it leads: folders named like the family's are not the family's.
//
// Thread-safe.
#pragma once

#include <string>

namespace orvane {

// stored read as a place in ownFolder (the family's folder, "<models folder>/<type>/<family>"):
// a full path whose folders end in the same "<type>/<family>" as ownFolder, somewhere else,
// followed by a place inside it, is that place inside ownFolder when stored leads to nothing
// and that place holds a file. Anything else (a path that leads somewhere, a path inside
// ownFolder already, a relative one, one of another family or type, one that climbs out with
// "..", one whose place in ownFolder holds nothing) is stored as it stands.
std::wstring pathInOwnFolder(const std::wstring& stored, const std::wstring& ownFolder);

}  // namespace orvane
