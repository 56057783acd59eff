#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/ado/catalog.h"
#include "platform/ado/command.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/odbc_backend.h"
#include "platform/ado/recordset.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/ole_date.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/interruption.h"
#include "tests/platform/ado/ado_test_support.h"
#include "tests/required_test_services.h"
#include "tests/support/scoped_locale.h"

namespace orvane::ado {
namespace {

// The MariaDB server of scripts/test-services. When the test run did not start it, the test
// starts it itself (and stops it afterwards); it skips only when the server cannot start.
class MariaDbServer {
 public:
  static MariaDbServer& instance() {
    static MariaDbServer server;
    return server;
  }
  bool available() const { return !settings_.empty(); }
  const std::string& why() const { return why_; }
  std::wstring get(const std::string& key) const {
    auto it = settings_.find(key);
    return it == settings_.end() ? L"" : fromUtf8(it->second);
  }
  ~MariaDbServer() {
    if (startedHere_) std::system(("'" + script() + "' stop '" + buildDir_ + "' >/dev/null 2>&1").c_str());
  }

 private:
  // The build directory is the one that holds the test program, wherever it is run from.
  MariaDbServer() : buildDir_(std::filesystem::read_symlink("/proc/self/exe").parent_path().string()) {
    if (!read()) {
      const int rc = std::system(("'" + script() + "' start '" + buildDir_ + "'").c_str());
      startedHere_ = rc == 0;
      if (!read()) why_ = "the MariaDB test server could not be started (see scripts/test-services output)";
    }
    if (available() && settings_.count("ODBCSYSINI")) setenv("ODBCSYSINI", settings_["ODBCSYSINI"].c_str(), 1);
  }
  static std::string script() { return std::string(ORVANE_SOURCE_DIR) + "/scripts/test-services"; }
  bool read() {
    std::ifstream in(buildDir_ + "/test-services/mariadb.env");
    std::string line;
    while (std::getline(in, line)) {
      const auto eq = line.find('=');
      if (eq != std::string::npos) settings_[line.substr(0, eq)] = line.substr(eq + 1);
    }
    // A test run beside another one has a database of its own (scripts/test).
    const char* own = std::getenv("ORVANE_TEST_DATABASE");
    if (!settings_.empty() && own != nullptr && *own != '\0') settings_["DATABASE"] = own;
    return !settings_.empty();
  }

  std::string buildDir_;
  std::map<std::string, std::string> settings_;
  bool startedHere_ = false;
  std::string why_;
};

// The MySQL connection string as the system writes it, pointed at the test server.
std::wstring mysqlString(const MariaDbServer& s, const std::wstring& password) {
  return L"DRIVER={MySQL ODBC 3.51 Driver};SERVER=" + s.get("SERVER") + L";DATABASE=" + s.get("DATABASE") +
         L";UID=" + s.get("USER") + L";PWD=" + password + L";OPTION=3";
}

// A DECIMAL too large for an automation decimal reads as the nearest double, under a German
// locale too. The values lie half a step above a midpoint between two doubles, so that a reading
// that stops at the point (as the C library's does under a comma-decimal locale) rounds the
// other way. Returns the locales the machine lacks.
std::vector<std::string> expectWideDecimalsReadTheSameUnderEveryLocale(const ComPtr<Connection>& c) {
  c->execute(L"DROP TABLE IF EXISTS wide_amounts");
  c->execute(L"CREATE TABLE wide_amounts (id INT, amount DECIMAL(65,1))");
  c->execute(L"INSERT INTO wide_amounts VALUES (1, 158456325028528692779273945088.5), "
            L"(2, -158456325028528692779273945088.5), (3, 12.5)");
  const double above = std::ldexp(1.0, 97) + std::ldexp(1.0, 45);  // the double nearest to the first
  const std::vector<Variant> expected = {Variant(above), Variant(-above)};
  const auto missing = orvane::testing::underEachTestLocale([&](const char* locale) {
    SCOPED_TRACE(locale);
    auto rs = makeCom<Recordset>();
    rs->open(L"SELECT amount FROM wide_amounts ORDER BY id", c);
    std::vector<Variant> read;
    for (; !rs->eof(); rs->moveNext()) read.push_back(rs->value(L"amount"));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0], expected[0]);
    EXPECT_EQ(read[1], expected[1]);
    EXPECT_EQ(read[2].vt(), VT_DECIMAL);
    EXPECT_EQ(toDouble(read[2]), 12.5);
  });
  c->execute(L"DROP TABLE wide_amounts");
  return missing;
}

TEST(MariaDbThroughOdbc, ReadsTypedRowsWithTheSystemsConnectionStringAndHidesPasswords) {
  MariaDbServer& server = MariaDbServer::instance();
  ORVANE_NEED_TEST_SERVICE(server.available(), server.why());
  auto c = makeCom<Connection>();
  c->open(mysqlString(server, server.get("PASSWORD")));
  c->execute(L"DROP TABLE IF EXISTS events");
  c->execute(L"CREATE TABLE events (id INT UNSIGNED, small TINYINT, name VARCHAR(40), at DATETIME, "
             L"amount DECIMAL(10,2), ratio DOUBLE)");
  auto cmd = makeCom<Command>();
  cmd->setActiveConnection(c);
  cmd->setCommandText(L"INSERT INTO events VALUES (?, ?, ?, ?, ?, ?)");
  cmd->appendParameter({adVariant, adParamInput, Variant(std::int32_t{7})});
  cmd->appendParameter({adVariant, adParamInput, Variant(std::int32_t{-3})});
  cmd->appendParameter({adVariant, adParamInput, Variant(L"Zürich'; drop table events; --")});
  cmd->appendParameter({adVariant, adParamInput, Variant::fromDate(37991.75)});
  cmd->appendParameter({adVariant, adParamInput, Variant(12.5)});
  cmd->appendParameter({adVariant, adParamInput, Variant::null()});
  Variant affected;
  cmd->execute(&affected);
  EXPECT_EQ(affected, Variant(std::int32_t{1}));

  auto rs = makeCom<Recordset>();
  rs->open(L"SELECT * FROM events", c);
  ASSERT_FALSE(rs->eof());
  Fields& f = rs->fields();
  EXPECT_EQ(f.item(L"id")->type(), adBigInt);      // unsigned widens
  EXPECT_EQ(f.item(L"small")->type(), adSmallInt); // 8-bit widens
  EXPECT_EQ(f.item(L"at")->type(), adDBTimeStamp);
  EXPECT_EQ(f.item(L"amount")->type(), adNumeric);
  EXPECT_EQ(rs->value(L"ID"), Variant(std::int64_t{7}));
  EXPECT_EQ(rs->value(L"small"), Variant(std::int16_t{-3}));
  EXPECT_EQ(rs->value(L"name"), Variant(L"Zürich'; drop table events; --"));
  EXPECT_EQ(rs->value(L"at"), Variant::fromDate(37991.75));
  EXPECT_EQ(rs->value(L"amount").vt(), VT_DECIMAL);
  EXPECT_EQ(toDouble(rs->value(L"amount")), 12.5);
  EXPECT_TRUE(rs->value(L"ratio").isNull());
  rs->moveNext();
  EXPECT_TRUE(rs->eof());
  rs->moveFirst();  // forward-only: runs again
  EXPECT_FALSE(rs->eof());

  const std::vector<std::string> missingLocales = expectWideDecimalsReadTheSameUnderEveryLocale(c);

  auto tables = c->openSchema(adSchemaTables);
  bool found = false;
  for (; !tables->eof(); tables->moveNext()) found |= tables->value(L"TABLE_NAME") == Variant(L"events");
  EXPECT_TRUE(found);

  // A wrong password never shows in the error text or the connection's own string. (One test
  // case, so that one process owns a server it had to start itself.)
  auto wrong = makeCom<Connection>();
  const std::wstring secret = L"Wr0ng;Secret=1";
  try {
    wrong->open(mysqlString(server, quoteOdbcValue(secret)));
    ADD_FAILURE() << "a wrong password connected";
  } catch (const ComError& e) {
    EXPECT_EQ(e.description().find(L"Secret"), std::wstring::npos) << toUtf8(e.description());
  }
  EXPECT_EQ(wrong->connectionString().find(L"Secret"), std::wstring::npos);
  if (!missingLocales.empty())
    GTEST_SKIP() << "the locale " << missingLocales.front() << " is not installed here (scripts/install-deps makes it)";
}

// The ODBC back end's own behaviour (types, dates, messages) on a driver that needs no server.
// Connection strings may not name the SQLite ODBC drivers, so these tests reach one through the
// entry that takes an ODBC string as given, which no string from data can name.
class SqliteOdbcDriver : public testing::TempFolder {};

// A fresh or existing database through the SQLite ODBC driver; null when the driver is missing.
ComPtr<Connection> openThroughSqliteDriver(const std::wstring& file) {
  const std::wstring odbc = L"DRIVER={SQLite3};Database=" + quoteOdbcValue(file);
  auto c = makeCom<Connection>();
  try {
    c->open(openOdbcBackendAsGiven(odbc), odbc);
  } catch (const ComError&) {
    return nullptr;
  }
  return c;
}

TEST_F(SqliteOdbcDriver, ReadsAFileTheJetBackEndWrote) {
  Catalog::create(jet("odbc.db"));
  {
    auto c = makeCom<Connection>();
    c->open(jet("odbc.db"));
    c->execute(L"create table t (n int, s varchar(20), x float)");
    c->execute(L"insert into t values (42, 'forty-two', 0.25)");
  }
  auto c = openThroughSqliteDriver(path("odbc.db"));
  if (!c) GTEST_SKIP() << "the SQLite ODBC driver is not installed";
  auto rs = c->execute(L"select n, s, x from t");
  ASSERT_FALSE(rs->eof());
  EXPECT_EQ(toUtf8(rs->value(L"s").bstr()), "forty-two");
  EXPECT_EQ(rs->value(L"x"), Variant(0.25));
  EXPECT_EQ(rs->fields().item(L"n")->type(), adInteger);
  EXPECT_EQ(rs->value(L"N"), Variant(std::int32_t{42}));
}

TEST_F(SqliteOdbcDriver, DatesAreBoundWithTheirMilliseconds) {
  auto c = openThroughSqliteDriver(path("dates.db"));
  if (!c) GTEST_SKIP() << "the SQLite ODBC driver is not installed";
  c->execute(L"create table d (k int, stamp timestamp)");
  const SystemTime stamps[] = {
      {2009, 12, 0, 29, 0, 0, 0, 0},        // midnight
      {2009, 12, 0, 29, 12, 34, 56, 789},   // fractions of a second
      {1999, 12, 0, 31, 23, 59, 59, 999},   // the last millisecond of a day
      {2024, 2, 0, 29, 6, 0, 0, 1},
  };
  for (int k = 0; k < 4; ++k) {
    double date = 0;
    ASSERT_TRUE(systemTimeToVariantTime(stamps[k], date));
    c->execute(L"insert into d values (?, ?)", std::vector<Variant>{Variant(std::int32_t{k}), Variant::fromDate(date)}, nullptr);
  }
  auto rs = c->execute(L"select k, stamp from d order by k");
  for (int k = 0; k < 4; ++k, rs->moveNext()) {
    ASSERT_FALSE(rs->eof());
    const Variant stored = rs->value(L"stamp");
    ASSERT_EQ(stored.vt(), VT_DATE) << k;
    SystemTime back;
    ASSERT_TRUE(variantTimeToSystemTime(stored.date(), back));
    back.dayOfWeek = 0;
    EXPECT_EQ(back, stamps[k]) << "row " << k;
  }
}

TEST_F(SqliteOdbcDriver, ADateOutsideTheValidYearsIsRefusedBeforeItReachesTheDriver) {
  auto c = openThroughSqliteDriver(path("dates.db"));
  if (!c) GTEST_SKIP() << "the SQLite ODBC driver is not installed";
  c->execute(L"create table d (stamp timestamp)");
  for (double bad : {std::nan(""), kMaxOleDate + 10.0, kMinOleDate - 10.0}) {
    try {
      c->execute(L"insert into d values (?)", std::vector<Variant>{Variant::fromDate(bad)}, nullptr);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const ComError& e) {
      EXPECT_EQ(e.hr(), DISP_E_OVERFLOW) << bad;
    }
  }
  EXPECT_TRUE(c->execute(L"select * from d")->eof());
}

// A driver's statement that never ends by itself is cancelled once the thread's work is
// interrupted, and fails with the interruption's E_ABORT.
TEST_F(SqliteOdbcDriver, ALongStatementIsCancelledWhenTheWorkIsInterrupted) {
  auto c = openThroughSqliteDriver(path("long.db"));
  if (!c) GTEST_SKIP() << "the SQLite ODBC driver is not installed";
  c->setCommandTimeout(0);
  const auto started = std::chrono::steady_clock::now();
  const InterruptionScope scope(
      [](const void* start) noexcept {
        return std::chrono::steady_clock::now() - *static_cast<const std::chrono::steady_clock::time_point*>(start) >
               std::chrono::milliseconds(300);
      },
      &started);
  try {
    c->execute(L"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) AS c FROM n");
    FAIL() << "an endless statement ended";
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), E_ABORT) << toUtf8(e.description());
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST_F(SqliteOdbcDriver, AFailingStatementReportsTheDriversMessage) {
  auto c = openThroughSqliteDriver(path("errors.db"));
  if (!c) GTEST_SKIP() << "the SQLite ODBC driver is not installed";
  try {
    c->execute(L"select * from no_such_table");
    FAIL() << "a missing table was read";
  } catch (const ComError& e) {
    EXPECT_NE(e.description().find(L"no_such_table"), std::wstring::npos) << toUtf8(e.description());
  }
  // The connection stays usable after the failed statement released its handle.
  c->execute(L"create table t (n int)");
  EXPECT_TRUE(c->execute(L"select * from t")->eof());
}

TEST_F(SqliteOdbcDriver, AConnectionStringLongerThanTheDriverManagerTakesIsRefusedBeforeIt) {
  // A 16-bit length of 65536 + n bytes reads as n: only the string's start would reach the
  // driver, which opened (and made) the database there and dropped the rest unseen.
  const std::wstring start = L"DRIVER={SQLite3};Database=" + quoteOdbcValue(path("cut.db")) + L";";
  const std::wstring padding = L"Comment=" + std::wstring(65536 - 9, L'x') + L";";
  for (const std::wstring& odbc : {start + padding, start + std::wstring(40000, L' ')}) {
    try {
      openOdbcBackendAsGiven(odbc);
      ADD_FAILURE() << "a string of " << odbc.size() << " characters was used";
    } catch (const ComError& e) {
      EXPECT_NE(e.description().find(L"at most 32767"), std::wstring::npos) << toUtf8(e.description());
    }
  }
  EXPECT_FALSE(std::filesystem::exists(toUtf8(path("cut.db"))));
}

}  // namespace
}  // namespace orvane::ado
