// The files behind the text kinds of the data-source page: header detection and table names,
// also of the comma-separated copy of a W3C log.
#include "console/pages/data_source/text_source_files.h"

#include <gtest/gtest.h>

#include "analysis/datasource/w3c_log_conversion.h"
#include "platform/oleaut/utf8.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using testing::ScratchFolder;

// A first line counts as a header only if every field is a name. A number ("1"), an empty field, a
// quoted date, an empty file, or leading blank lines all give false. CRLF endings, quoted names
// with spaces, a leading "_" or "#", and spaces after commas are accepted.
TEST(FileHasHeaderRow, TakesAFirstLineOfNamesAsHeaders) {
  ScratchFolder folder;
  const std::vector<std::pair<std::string, bool>> cases = {
      {"a,b,x1\n1,2,3\n", true},          {"a,1,b\n", false},
      {"a,,b\n", false},                  {"date,time,c-ip\r\n2009,10,1\r\n", true},
      {"\"first name\",_id,#n\n", true},  {" a, b\n", true},
      {"1,2\n", false},                   {"", false},
      {"\n\na,b\n", false},               {"\"2009-01-01\",b\n", false},
  };
  for (const auto& [text, expected] : cases) {
    const auto path = folder.write("f.csv", text);
    EXPECT_EQ(fileHasHeaderRow(fromUtf8(path.string())), expected) << text;
  }
  // A file that does not exist gives false rather than an error.
  EXPECT_FALSE(fileHasHeaderRow(folder.wide("missing.csv")));
}

TEST(TextSourceFiles, TableNames) {
  // Only the file name is used, so the dot in the folder "x.y" is ignored; each dot in the name
  // becomes '#'.
  EXPECT_EQ(jetTableNameOfFile(L"/data/x.y/data.csv"), L"data#csv");
  EXPECT_EQ(jetTableNameOfFile(L"/data/a.b.txt"), L"a#b#txt");
}

TEST(FileHasHeaderRow, TheCopyOfALogStartingWithAByteOrderMarkHasItsFieldsAsTheHeader) {
  ScratchFolder folder;
  folder.write("bom.log",
               "\xEF\xBB\xBF#Software: Microsoft Internet Information Services 6.0\n"
               "#Fields: date time c-ip\n"
               "2009-01-01 10:00:00 10.0.0.1\n");
  // The byte order mark and the "#Software" line are dropped. The "#Fields" names become the
  // comma-separated header, and each space in a data line becomes a comma. The copy is written as
  // bom.csv next to the log.
  const std::wstring copy = convertW3CLog(folder.wide("bom.log"));
  EXPECT_EQ(folder.read("bom.csv"), "date,time,c-ip\n2009-01-01,10:00:00,10.0.0.1\n");
  EXPECT_TRUE(fileHasHeaderRow(copy));
}

}  // namespace
}  // namespace orvane
