/*
 * Tests the diagnostic log: where its file lies, that debugLog and its variants write only while
 * diagnostics are switched on, and the English date-and-time stamp. Every test in the program
 * shares one log file. The fixture therefore deletes it before and after each test, and TearDown
 * switches diagnostics off so that later tests start disabled.
 */
#include "analysis/base/diagnostic_log.h"

#include <filesystem>
#include <fstream>
#include <cstdio>

#include <gtest/gtest.h>

#include "platform/oleaut/utf8.h"
#include "platform/win32/module_path.h"

namespace orvane {
namespace {

// diagnosticLogPath gives wide text, which is converted to UTF-8 to build a filesystem path.
std::filesystem::path logFile() { return toUtf8(diagnosticLogPath()); }

std::string logContent() {
  std::ifstream in(logFile(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class DiagnosticLog : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::remove(logFile()); }
  void TearDown() override {
    setDiagnosticsEnabled(false);
    std::filesystem::remove(logFile());
  }
};

TEST(DiagnosticLogPath, FileIsNamedAfterTheExecutableBesideIt) {
  const std::wstring exe = executablePath();
  EXPECT_EQ(diagnosticLogPath(), exe + L".log");  // the test program has no extension
  struct Case {
    const wchar_t* executable;
    const wchar_t* log;
  };
  // Only the file name's last extension is replaced. A dot in a directory name, or the leading dot
  // of a hidden file, is not an extension, so ".log" is appended instead.
  const Case cases[] = {
      {L"/opt/v1.2/bin/orvane-console", L"/opt/v1.2/bin/orvane-console.log"},
      {L"/opt/app/tool.bin", L"/opt/app/tool.log"},
      {L"/srv/a.b/tool.tar.gz", L"/srv/a.b/tool.tar.log"},
      {L"/home/u/.hidden", L"/home/u/.hidden.log"},
  };
  for (const auto& c : cases) EXPECT_EQ(diagnosticLogPathFor(c.executable), c.log);
}

// One test for everything that touches the log file: it is the same file for every test of this
// program, and ctest may run tests in parallel.
TEST_F(DiagnosticLog, WritesOnlyWhenSwitchedOn) {
  // While switched off, nothing is written and the file is not even created.
  EXPECT_FALSE(diagnosticsEnabled());
  debugLog(L"%s\n", L"text");
  debugLogChars(3, L"abc");
  debugLogStamped(L"stamped\n");
  EXPECT_FALSE(std::filesystem::exists(logFile()));

  setDiagnosticsEnabled(true);
  // debugLog returns 0 on success and writes the text as UTF-8, so é becomes C3 A9.
  EXPECT_EQ(debugLog(L"opened %s with %d rows\n", std::wstring(L"caf\u00E9"), 12), 0);
  // debugLogChars writes only the first count characters: "abc" of "abcdef".
  debugLogChars(3, L"abcdef");
  debugLog(L"\n");
  EXPECT_EQ(logContent(), "opened caf\xC3\xA9 with 12 rows\nabc\n");

  // The file is removed again so that the stamped line is its only content.
  std::filesystem::remove(logFile());
  debugLogStamped(L"training started\n");
  const std::string content = logContent();
  int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0, used = 0;
  char half[3] = {};
  // The stamp is month/day/year followed by a 12-hour time with AM or PM. %n records where the
  // message begins, after one space.
  ASSERT_EQ(std::sscanf(content.c_str(), "%d/%d/%d %d:%d:%d %2[AP]M%n", &month, &day, &year, &hour,
                        &minute, &second, half, &used),
            7)
      << content;
  EXPECT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= 31 && year >= 2020);
  EXPECT_TRUE(hour >= 1 && hour <= 12 && minute < 60 && second < 60);
  EXPECT_EQ(content.substr(static_cast<std::size_t>(used)), " training started\n");
}

TEST(DiagnosticStamp, EnglishShortDateAndTime) {
  SystemTime t;
  t.year = 2026, t.month = 12, t.day = 5, t.hour = 15, t.minute = 4, t.second = 5;
  // 15:04 becomes 3:04 PM, hour 0 becomes 12 AM and hour 12 becomes 12 PM. Minutes and seconds
  // take two digits, the year four (987 as 0987), and the month and hour no padding.
  EXPECT_EQ(diagnosticStamp(t), L"12/5/2026 3:04:05 PM");
  t.hour = 0;
  EXPECT_EQ(diagnosticStamp(t), L"12/5/2026 12:04:05 AM");
  t.hour = 12, t.month = 1, t.year = 987;
  EXPECT_EQ(diagnosticStamp(t), L"1/5/0987 12:04:05 PM");
}

}  // namespace
}  // namespace orvane
