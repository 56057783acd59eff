// The comma-separated copy of a W3C log: the golden copy, a link at the copy's name, and a log
// read as it is converted (a Stop, a line over the bound, progress), the copy before kept
// whole whenever the conversion does not end.
#include "analysis/datasource/w3c_log_conversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/interruption.h"
#include "platform/win32/text_line_bound.h"
#include "tests/platform/win32/data_read_seams.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using testing::CountedStop;
using testing::ScratchFolder;

TEST(ConvertW3CLog, ConvertedPaths) {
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

// A log of many blocks, each line the same record.
std::string w3cLogOfBytes(std::size_t bytes) {
  std::string log = "#Fields: date time c-ip cs-uri-stem\r\n";
  const std::string record = "2009-01-01 10:00:00 10.0.0.1 /index.html\r\n";
  while (log.size() < bytes) log += record;
  return log;
}

TEST(ConvertW3CLog, AStopEndsTheConversionAndKeepsTheCopyBefore) {
  ScratchFolder folder;
  folder.write("big.log", w3cLogOfBytes(std::size_t{4} << 20));
  folder.write("big.csv", "the copy before\n");
  CountedStop stop(5);
  try {
    const InterruptionScope scope(&CountedStop::check, &stop);
    convertW3CLog(folder.wide("big.log"));
    ADD_FAILURE() << "not stopped";
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), E_ABORT);
  }
  // Heard at the fifth question: the log's 64 blocks were not all read.
  EXPECT_EQ(stop.asked.load(), 5);
  EXPECT_EQ(folder.read("big.csv"), "the copy before\n");
  std::size_t left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) left += entry.path().filename() != "big.log";
  EXPECT_EQ(left, 1u) << "a temporary copy was left behind";
}

TEST(ConvertW3CLog, ALineOverTheBoundIsAnErrorAndKeepsTheCopyBefore) {
  ScratchFolder folder;
  folder.write("long.log", "#Fields: c-ip\n10.0.0.1\n" + std::string(kLongestTextLine + 2, 'x') + "\n10.0.0.2\n");
  folder.write("long.csv", "the copy before\n");
  try {
    convertW3CLog(folder.wide("long.log"));
    ADD_FAILURE() << "converted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("Line 3 of '" + (folder.path() / "long.log").string()), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(folder.read("long.csv"), "the copy before\n");
}

TEST(ConvertW3CLog, ProgressComesAsTheLogIsRead) {
  ScratchFolder folder;
  const std::string log = w3cLogOfBytes(3 * kW3CProgressStep + 100);
  folder.write("p.log", log);
  std::vector<W3CConversionProgress> reports;
  convertW3CLog(folder.wide("p.log"), [&](const W3CConversionProgress& done) { reports.push_back(done); });
  ASSERT_EQ(reports.size(), 3u);
  for (std::size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].logBytes, log.size());
    EXPECT_GE(reports[i].bytesRead, (i + 1) * kW3CProgressStep);
    EXPECT_LT(reports[i].bytesRead, (i + 1) * kW3CProgressStep + 100);
  }
  EXPECT_EQ(folder.read("p.csv").substr(0, 26), "date,time,c-ip,cs-uri-stem");
}

}  // namespace
}  // namespace orvane
