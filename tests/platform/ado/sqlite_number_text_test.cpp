// sqliteNumberInText reads a text as SQLite's numeric affinity does (the conversion a comparison
// with a number column makes, sqlite3_value_numeric_type): the same texts are numbers, and
// their values lie within a few units in the last place of SQLite's (the text-table index
// finds a number within 16). The texts are made from the parts of a number, each in its odd
// forms, and compared with this SQLite itself.
#include "platform/ado/sqlite_number_text.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace orvane::ado {
namespace {

// The number SQLite's numeric affinity makes of text, or nothing when it stays a text.
class SqliteReading {
 public:
  SqliteReading() {
    EXPECT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_prepare_v2(db_, "select ?1", -1, &select_, nullptr), SQLITE_OK);
  }
  ~SqliteReading() {
    sqlite3_finalize(select_);
    sqlite3_close(db_);
  }
  SqliteReading(const SqliteReading&) = delete;
  SqliteReading& operator=(const SqliteReading&) = delete;

  std::optional<double> of(const std::string& text) {
    sqlite3_reset(select_);
    sqlite3_bind_text(select_, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(select_), SQLITE_ROW);
    sqlite3_value* value = sqlite3_value_dup(sqlite3_column_value(select_, 0));
    std::optional<double> number;
    switch (sqlite3_value_numeric_type(value)) {
      case SQLITE_INTEGER: number = static_cast<double>(sqlite3_value_int64(value)); break;
      case SQLITE_FLOAT: number = sqlite3_value_double(value); break;
      default: break;
    }
    sqlite3_value_free(value);
    return number;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
};

// How many doubles lie between a and b (0 and -0 are one).
std::uint64_t doublesBetween(double a, double b) {
  const auto ordered = [](double x) {
    if (x == 0) x = 0;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits >> 63 ? ~bits : bits | (std::uint64_t{1} << 63);
  };
  return ordered(a) > ordered(b) ? ordered(a) - ordered(b) : ordered(b) - ordered(a);
}

std::vector<std::string> numberTexts() {
  const std::string zeros400(400, '0');
  const std::vector<std::string> before = {"", " ", "\t\n\v\f\r"};
  const std::vector<std::string> signs = {"", "+", "-", "+-", "- "};
  const std::vector<std::string> mantissas = {
      "1", "1.", ".5", ".", "0", "00012", "1.5", "12345678901234567890123", "0.1000000000000001",
      "1.0000000000000007", "9007199254740993", "3500000000000000.2500001", "0." + zeros400 + "1",
      "1" + zeros400 + "00", "", "x1", "4.9406564584124654", "2.4703282292062328", "1.7976931348623158"};
  const std::vector<std::string> exponents = {"",      "e",    "E5",     "e+5",    "e-5",     "e-",
                                              "e300",  "e308", "e-300",  "e-320",  "e-324",   "e-400",
                                              "e400",  "e-10", "e99999", "e00012", "e100000", "e-100000"};
  const std::vector<std::string> after = {"", " ", "\r\n", "x", " 1", std::string(1, '\0')};
  std::vector<std::string> out;
  for (const auto& b : before)
    for (const auto& s : signs)
      for (const auto& m : mantissas)
        for (const auto& e : exponents)
          for (const auto& a : after) out.push_back(b + s + m + e + a);
  for (const char* odd : {"inf", "-Infinity", "INF", "nan", "NaN(1)", "0x10", "0X1p3", "1_000", "1,5", "1 000",
                          "\xEF\xBC\x91", "\xD9\xA3", "1e+-5", "--1", "++1", "+.5", "-.5e-3", ".e1", "e1"})
    out.push_back(odd);
  return out;
}

TEST(SqliteNumberText, ReadsWhatSqliteReadsAsNumbersAndTheirValues) {
  SqliteReading sqlite;
  int numbers = 0;
  for (const std::string& text : numberTexts()) {
    const std::optional<double> expected = sqlite.of(text);
    const std::optional<double> read = sqliteNumberInText(text);
    ASSERT_EQ(read.has_value(), expected.has_value()) << '"' << text << '"';
    if (!expected) continue;
    ++numbers;
    EXPECT_LT(doublesBetween(*read, *expected), 4u) << '"' << text << "\": " << *read << " vs " << *expected;
  }
  EXPECT_GT(numbers, 1000);
}

// Beyond the double range, with or without an exponent: an infinity above, zero below, as
// SQLite reads them.
TEST(SqliteNumberText, NumbersBeyondTheDoubleRangeAreInfinityOrZero) {
  const std::string zeros(400, '0');
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {"0." + zeros + "1", 0.0},
      {"-0." + zeros + "1", -0.0},
      {"1" + zeros + "e-10", INFINITY},
      {"-1" + zeros, -INFINITY},
      {"1e999", INFINITY},
      {"1e-999", 0.0},
      {"0.000" + zeros + "e999", 0.0},
      {"1e100000", INFINITY},
      {"0." + std::string(20000, '0') + "1e20000", 0.1},
      {"0." + std::string(200000, '0') + "1e200000", 0.0},  // SQLite counts that exponent as 10 000
  };
  SqliteReading sqlite;
  for (const auto& c : cases) {
    EXPECT_EQ(sqlite.of(c.text), c.value) << c.text.substr(0, 40);
    const std::optional<double> read = sqliteNumberInText(c.text);
    ASSERT_TRUE(read.has_value()) << c.text.substr(0, 40);
    EXPECT_EQ(*read, c.value) << c.text.substr(0, 40);
    EXPECT_EQ(std::signbit(*read), std::signbit(c.value)) << c.text.substr(0, 40);
  }
}

}  // namespace
}  // namespace orvane::ado
