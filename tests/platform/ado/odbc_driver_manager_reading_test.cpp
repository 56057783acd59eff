// The model of the driver manager's reading (odbc_driver_manager_reading.h), which the fuzz
// target of connection strings holds the system's own reading against, measured on the installed
// unixODBC: a copy of the planted library is named as DRIVER in each form, and the driver
// manager loads it exactly when the model says that it reads that DRIVER.
#include "tests/platform/ado/odbc_driver_manager_reading.h"

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <stdlib.h>

#include <filesystem>

#include "tests/platform/ado/ado_test_support.h"
#include "tests/support/scoped_locale.h"

namespace orvane::ado {
namespace {

namespace fs = std::filesystem;

class DriverManagerReading : public testing::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    ::setenv("ORVANE_PLANTED_MARKER", (dir_ / "marker").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("ORVANE_PLANTED_MARKER");
    TempFolder::TearDown();
  }

  // Whether SQLDriverConnect loads the library that @ stands for in form. A fresh copy each
  // time: a library the process holds already would not run its constructor again.
  bool driverManagerLoads(std::string form) {
    const fs::path library = dir_ / ("libplanted" + std::to_string(++copies_) + ".so");
    fs::copy_file(ORVANE_PLANTED_LIBRARY, library);
    for (std::size_t at; (at = form.find('@')) != std::string::npos;) form.replace(at, 1, library.string());
    fs::remove(dir_ / "marker");
    SQLHENV env = SQL_NULL_HANDLE;
    SQLHDBC dbc = SQL_NULL_HANDLE;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnectA(dbc, nullptr, reinterpret_cast<SQLCHAR*>(form.data()),
                                           static_cast<SQLSMALLINT>(form.size()), out, sizeof out, &outLength,
                                           SQL_DRIVER_NOPROMPT);
    if (SQL_SUCCEEDED(rc)) SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    lastLibrary_ = library.string();
    return fs::exists(dir_ / "marker");
  }

  int copies_ = 0;
  std::string lastLibrary_;
};

TEST_F(DriverManagerReading, TheModelReadsDriverWhereTheDriverManagerDoes) {
  // "@" is the library; {No Such Driver} stands where an installed driver would.
  const char* const forms[] = {
      "DRIVER=@",
      "DRIVER=@;DRIVER={No Such Driver}",
      "DRIVER={No Such Driver};DRIVER=@",
      "DRIVER={No Such Driver};driver=@",
      ";;DRIVER=@",
      "DRIVER={No Such Driver}; ;DRIVER=@",
      "DRIVER={No Such Driver};\v\f\t DRIVER=@",
      "\fDRIVER=@",
      "DRIVER={No Such Driver};\xc2\xa0""DRIVER=@",
      "DRIVER={No Such Driver};DRIVER =@",
      "DRIVER={No Such Driver};DRIVER\v=@",
      "DRIVER={No Such Driver};X;DRIVER=@",
      "DRIVER={No Such Driver};=x;DRIVER=@",
      "DRIVER={No Such Driver};PWD=a=;DRIVER=@",
      "DRIVER={No Such Driver};PWD={a;DRIVER=@}",
      "DRIVER={No Such Driver};PWD={a}};DRIVER=@;}",
      "DRIVER={No Such Driver};PWD={a}};b};DRIVER=@",
      "DRIVER={No Such Driver};PWD={{a};DRIVER=@",
      "DRIVER={No Such Driver};PWD={a}DRIVER=@",
      "DRIVER={No Such Driver};PWD={a}b;DRIVER=@",
      "DRIVER={No Such Driver};PWD={a} ;DRIVER=@",
      "DRIVER={No Such Driver};PWD= {a;DRIVER=@}",
      "DRIVER={No Such Driver};PWD=\"a;DRIVER=@\"",
      "DRIVER={No Such Driver};PWD=a{b;DRIVER=@",
      "DRIVER={No Such Driver};DRIVER={@}",
      "DRIVER={No Such Driver};DRIVER={@",
      "DRIVER={No Such Driver};DRIVER={@}x",
  };
  // What the model says of form with @ naming the library the last call loaded.
  const auto modelReads = [this](std::string named, std::string& driver) {
    for (std::size_t at; (at = named.find('@')) != std::string::npos;) named.replace(at, 1, lastLibrary_);
    const auto [found, value] = orvane::testing::driverManagerValue(named, "DRIVER");
    driver = value;
    return found && value == lastLibrary_;
  };
  for (const char* form : forms) {
    SCOPED_TRACE(::testing::PrintToString(std::string(form)));
    std::string driver;
    bool loaded = false;
    {
      const orvane::testing::ScopedLocale c("C");
      loaded = driverManagerLoads(form);
    }
    EXPECT_EQ(loaded, modelReads(form, driver)) << "the model reads DRIVER as '" << driver << "'";
    // The driver manager compares keys by the C library's case rules: under a Turkish locale
    // "driver" is no DRIVER to it. So it may read fewer keys than the model, never more.
    if (driverManagerLoads(form)) {
      EXPECT_TRUE(modelReads(form, driver)) << "in the locale of the run";
    }
  }
}

// The model itself on the forms that matter: keys the driver manager reads in a value a
// reader that honoured quotes would keep whole.
TEST(DriverManagerPairs, ReadKeysAsMeasured) {
  using orvane::testing::driverManagerPairs;
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(driverManagerPairs("A=\"x;B=y\""), (Pairs{{"A", "\"x"}, {"B", "y\""}}));
  EXPECT_EQ(driverManagerPairs("A={x;B=y}};C=z};D=w"), (Pairs{{"A", "x;B=y};C=z"}, {"D", "w"}}));
  EXPECT_EQ(driverManagerPairs("A={x}B=y"), (Pairs{{"A", "x"}, {"B", "y"}}));
  EXPECT_EQ(driverManagerPairs("X;B=y"), (Pairs{{"X;B", "y"}}));
  EXPECT_EQ(driverManagerPairs(std::string("A=x\0;B=y", 8)), (Pairs{{"A", "x"}}));
}

}  // namespace
}  // namespace orvane::ado
