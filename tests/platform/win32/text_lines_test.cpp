// The one rule of the lines of data files: where a line ends, what of a CR belongs to it, and
// the bound, at block edges too.
#include "platform/win32/text_lines.h"

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/file_ops.h"
#include "platform/win32/text_line_bound.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using testing::ScratchFolder;
using TextLineList = std::vector<std::string>;

// Every line of the bytes, or the error that ended the reading.
TextLineList textLinesOf(const ScratchFolder& dir, const std::string& bytes, std::string* error = nullptr) {
  dir.write("lines.txt", bytes);
  const int fd = openRegularFileForReading(dir.wide("lines.txt"));
  TextLineList lines;
  try {
    TextLines reader(fd, dir.wide("lines.txt"));
    std::string_view line;
    while (reader.next(line)) lines.emplace_back(line);
  } catch (const std::runtime_error& e) {
    if (error) *error = e.what();
  }
  ::close(fd);
  return lines;
}

TEST(TextLines, LineEndsAndCarriageReturns) {
  const std::string block(TextLines::kBlockSize - 1, 'b');
  struct Case {
    std::string bytes;
    TextLineList lines;
  } const cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\r\r\n", {"a\r"}},      // one CR belongs to the end, the other to the line
      {"x\ry\n", {"x\ry"}},      // a lone CR is no line end
      {"last\r", {"last\r"}},    // nor at the end of the file
      {"\n\n", {"", ""}},
      {block + "\r\nnext", {block, "next"}},  // CR and LF in two blocks
      {block + "\xE2\x82\xAC\n", {block + "\xE2\x82\xAC"}},
  };
  ScratchFolder dir;
  for (const Case& c : cases) EXPECT_EQ(textLinesOf(dir, c.bytes), c.lines) << c.bytes.substr(0, 20);
}

// The bound counts the line without its end: kLongestTextLine bytes then CR LF is a line, one
// byte more is not, whichever byte it is; the error names the file and the line.
TEST(TextLines, TheBoundCountsTheLineWithoutItsEnd) {
  const std::string longest(kLongestTextLine, 'x');
  ScratchFolder dir;
  const std::string name = (dir.path() / "lines.txt").string();
  EXPECT_EQ(textLinesOf(dir, "a\n" + longest + "\r\nb"), (TextLineList{"a", longest, "b"}));
  EXPECT_EQ(textLinesOf(dir, longest), (TextLineList{longest}));
  for (const std::string& over : {longest + "x\n", longest + "\r\r\n", longest + "\r", longest + longest}) {
    std::string error;
    textLinesOf(dir, "a\n\n" + over + "b\n", &error);
    EXPECT_EQ(error.rfind("Line 3 of '" + name + "' is longer than", 0), 0u) << error;
  }
}

}  // namespace
}  // namespace orvane
