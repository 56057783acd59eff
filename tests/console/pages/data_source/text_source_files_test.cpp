// The files behind the text kinds of the data-source page: header detection, table names and
// the comma-separated copy of a W3C log.
#include "console/pages/data_source/text_source_files.h"

#include <gtest/gtest.h>

#include "platform/oleaut/utf8.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using testing::ScratchFolder;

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
  EXPECT_FALSE(fileHasHeaderRow(folder.wide("missing.csv")));
}

TEST(TextSourceFiles, TableNamesAndConvertedPaths) {
  EXPECT_EQ(jetTableNameOfFile(L"/data/x.y/data.csv"), L"data#csv");
  EXPECT_EQ(jetTableNameOfFile(L"/data/a.b.txt"), L"a#b#txt");
  EXPECT_EQ(convertedW3CPath(L"/logs/x.logs/app.log"), L"/logs/x.logs/app.csv");
  EXPECT_EQ(convertedW3CPath(L"/logs/app.LOG"), L"/logs/app.csv");
  EXPECT_EQ(convertedW3CPath(L"/logs/x.log/app.txt"), L"/logs/x.log/app.txt.csv");
  EXPECT_EQ(convertedW3CPath(L"/logs/app.logfile"), L"/logs/app.logfile.csv");
}

TEST(ConvertW3CLog, WritesTheGoldenCopyBesideTheLog) {
  ScratchFolder folder;
  std::filesystem::create_directories(folder.path() / "x.logs");
  folder.write("x.logs/app.log",
               "#Software: Microsoft Internet Information Services 6.0\r\n"
               "#Fields: date time c-ip cs-uri-query cs(User-Agent)\r\n"
               "  2009-01-01 10:00:00 10.0.0.1 a=1,b=2 Mozilla/4.0+(compatible)\r\n"
               "#Fields: ignored later header\r\n"
               "\r\n"
               "2009-01-01 10:00:01 10.0.0.2 say+\"hi\" -\r\n");
  folder.write("x.logs/app.csv", "stale content that is replaced\n");
  EXPECT_EQ(convertW3CLog(folder.wide("x.logs/app.log")), folder.wide("x.logs/app.csv"));
  EXPECT_EQ(folder.read("x.logs/app.csv"),
            "date,time,c-ip,cs-uri-query,cs(User-Agent)\n"
            "2009-01-01,10:00:00,10.0.0.1,\"a=1,b=2\",Mozilla/4.0 (compatible)\n"
            "\n"
            "2009-01-01,10:00:01,10.0.0.2,\"say \"\"hi\"\"\",-\n");
  EXPECT_THROW(convertW3CLog(folder.wide("x.logs/missing.log")), std::runtime_error);
}

// The copy's bytes come from the log: a link planted at the copy's name in the log's folder
// must not carry them into the file it points at (a shell's start-up file, say).
TEST(ConvertW3CLog, TheCopyIsNeverWrittenThroughALink) {
  ScratchFolder folder;
  folder.write("app.log", "#Fields: c-ip\n$(touch${IFS}/tmp/x)\n");
  folder.write("profile", "# a start-up file\n");
  std::filesystem::create_symlink(folder.path() / "profile", folder.path() / "app.csv");
  try {
    convertW3CLog(folder.wide("app.log"));
    ADD_FAILURE() << "written";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("app.csv': it is a symbolic link"), std::string::npos) << e.what();
  }
  EXPECT_EQ(folder.read("profile"), "# a start-up file\n");
}

TEST(ConvertW3CLog, ALogStartingWithAByteOrderMarkGetsItsFieldsAsTheHeader) {
  ScratchFolder folder;
  folder.write("bom.log",
               "\xEF\xBB\xBF#Software: Microsoft Internet Information Services 6.0\n"
               "#Fields: date time c-ip\n"
               "2009-01-01 10:00:00 10.0.0.1\n");
  const std::wstring copy = convertW3CLog(folder.wide("bom.log"));
  EXPECT_EQ(folder.read("bom.csv"), "date,time,c-ip\n2009-01-01,10:00:00,10.0.0.1\n");
  EXPECT_TRUE(fileHasHeaderRow(copy));
}

}  // namespace
}  // namespace orvane
