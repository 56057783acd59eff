/*
 * Exercises the diagnostic log: its file path beside the executable, the on/off switch that gates
 * every write, how formatted, counted and stamped calls append text encoded as UTF-8, and the
 * English short date-time stamp. The fixture deletes the log before and after each test and turns
 * diagnostics off afterwards, so each test starts with no file and the switch off.
 */
#include "analysis/datasource/diagnostic_log.h"

#include <filesystem>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "platform/oleaut/utf8.h"
#include "platform/win32/module_path.h"

namespace orvane {
namespace {

// diagnosticLogPath gives a wide path, which is converted to UTF-8 for std::filesystem.
std::filesystem::path logFile() { return toUtf8(diagnosticLogPath()); }

// Reads the whole file as raw bytes, so the UTF-8 encoding can be compared exactly.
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

TEST_F(DiagnosticLog, FileIsNamedAfterTheExecutableBesideIt) {
  const std::wstring exe = executablePath();
  EXPECT_EQ(diagnosticLogPath(), exe + L".log");  // the test program has no extension
}

TEST_F(DiagnosticLog, SwitchStartsOffAndThenNothingIsWritten) {
  EXPECT_FALSE(diagnosticsEnabled());
  debugLog(L"%s\n", L"text");
  // With the switch off, none of the three calls may even create the file.
  debugLogChars(3, L"abc");
  debugLogStamped(L"stamped\n");
  EXPECT_FALSE(std::filesystem::exists(logFile()));
}

TEST_F(DiagnosticLog, CallsAppendTheirTextWhenOn) {
  setDiagnosticsEnabled(true);
  // debugLog returns 0 here, and é goes into the file as the two bytes C3 A9.
  EXPECT_EQ(debugLog(L"opened %s with %d rows\n", std::wstring(L"caf\u00E9"), 12), 0);
  // debugLogChars writes only the given count of characters: 3 of "abcdef" gives "abc".
  debugLogChars(3, L"abcdef");
  debugLog(L"\n");
  EXPECT_EQ(logContent(), "opened caf\xC3\xA9 with 12 rows\nabc\n");
}

TEST_F(DiagnosticLog, StampedLineHasDateTimeAndText) {
  setDiagnosticsEnabled(true);
  debugLogStamped(L"training started\n");
  const std::regex line(R"(\d{1,2}/\d{1,2}/\d{4} \d{1,2}:\d{2}:\d{2} (AM|PM) training started\n)");
  EXPECT_TRUE(std::regex_match(logContent(), line)) << logContent();
}

TEST(DiagnosticStamp, EnglishShortDateAndTime) {
  SystemTime t;
  t.year = 2026, t.month = 12, t.day = 5, t.hour = 15, t.minute = 4, t.second = 5;
  EXPECT_EQ(diagnosticStamp(t), L"12/5/2026 3:04:05 PM");
  // Hour 0 prints as 12 AM and hour 12 as 12 PM, and year 987 is padded to four digits.
  t.hour = 0;
  EXPECT_EQ(diagnosticStamp(t), L"12/5/2026 12:04:05 AM");
  t.hour = 12, t.month = 1, t.year = 987;
  EXPECT_EQ(diagnosticStamp(t), L"1/5/0987 12:04:05 PM");
}

}  // namespace
}  // namespace orvane
