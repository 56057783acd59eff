// What an import into a list file's editor takes from another file: each line checked as a
// value of the list's kind, the refused ones kept with the reason, so the editor can say which
// lines it left out and why.
#pragma once

#include <string>
#include <vector>

#include "console/pages/baseline/list_file.h"

namespace orvane {

struct RefusedListLine {
  std::wstring line;
  std::wstring why;  // whyNotListValue's words
};

struct ImportedListLines {
  std::vector<std::wstring> values;
  std::vector<RefusedListLine> refused;
};

// The file's lines as the list takes them, in file order. Files written by hand often have no
// header: the first line of a port or address list is a header only when it holds no digit
// ("Port", "Address"); a line such as "22" or "-1" is checked like every other one. A service
// can be any name, so a service list's first line is always its header.
ImportedListLines importListLines(const ListFile& file, ListKind kind);

// What the editor says of the refused lines of the file at path: the rule of the list's kind,
// then each line with its reason (the first twenty, then how many more).
std::wstring refusedImportText(const std::wstring& path, const std::vector<RefusedListLine>& refused, ListKind kind);

}  // namespace orvane
