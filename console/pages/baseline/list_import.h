// What an import into a list file's editor takes from another file: each line checked as a
// value of the list's kind, the refused ones kept with the reason, so the editor can say which
// lines it left out and why; and what it says when the file holds nothing the list could take.
#pragma once

#include <string>
#include <vector>

#include "console/pages/baseline/list_file.h"

namespace orvane {

struct RefusedListLine {
  std::wstring line;
  std::wstring why;  // whyNotListValue's words, or that the value came before
};

struct ImportedListLines {
  // False when a line holds a character no text file holds (a control character other than a
  // tab, or bytes that are not UTF-8): nothing of the file is taken or listed.
  bool text = true;
  std::vector<std::wstring> values;
  std::vector<RefusedListLine> refused;
};

// The file's lines as the list takes them, in file order. Files written by hand often have no
// header: the first line of a port or address list is a header only when it holds no digit
// ("Port", "Address"); a line such as "22" or "-1" is checked like every other one. A service
// can be any name, so a service list's first line is always its header. A value the file
// names a second time (as the list's readers tell values apart: "0443" is 443) is refused.
ImportedListLines importListLines(const ListFile& file, ListKind kind);

// What the editor says of an import of the file at path that takes nothing: that it is not a
// text file, or that it holds no value of the kind (with its refused lines, as
// refusedImportText lists them). The list stays as it was.
std::wstring nothingImportedText(const std::wstring& path, const ImportedListLines& lines, ListKind kind);

// What the editor says of an import of the file at path that took `taken` values and refused
// lines: that the list holds what the file gave in place of all it held, the rule of the list's
// kind, then the first few refused lines with their reasons (each cut to a short length) and how
// many more there are, so that the box stays within the screen whatever the file holds.
std::wstring refusedImportText(const std::wstring& path, std::size_t taken, const std::vector<RefusedListLine>& refused,
                               ListKind kind);

}  // namespace orvane
