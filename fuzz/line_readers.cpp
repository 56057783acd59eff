// The line readers: any bytes as a file. Both readers give lines without line ends and never an
// empty one; the bookmark taken before each line leads back to that same line.
#include <fcntl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/datasource/line_reader.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

void checkReader(LineReader& reader) {
  std::vector<std::pair<LineBookmark, std::wstring>> lines;
  std::wstring line;
  for (;;) {
    const LineBookmark bookmark = reader.getBookmark();
    if (!reader.readLine(line)) break;
    if (line.empty()) fuzz::fail("an empty line was returned");
    if (line.find(L'\n') != std::wstring::npos) fuzz::fail("a line holds a line feed");
    lines.emplace_back(bookmark, line);
  }
  if (!line.empty()) fuzz::fail("the end of the input left text in the line");
  for (std::size_t i = lines.size(); i-- > 0;) {
    reader.gotoBookmark(lines[i].first);
    if (!reader.readLine(line) || line != lines[i].second) fuzz::fail("a bookmark leads to another line", line);
  }
}

}  // namespace
}  // namespace orvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  const std::wstring path =
      fuzz::writeScratchFile("lines.txt", std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string narrow = toUtf8(path);
  {
    FgetsLineReader reader(std::fopen(narrow.c_str(), "rb"), true);
    checkReader(reader);
  }
  {
    ReadFileLineReader reader(::open(narrow.c_str(), O_RDONLY | O_CLOEXEC), true);
    checkReader(reader);
  }
  return 0;
}
