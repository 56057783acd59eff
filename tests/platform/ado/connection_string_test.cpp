#include "platform/ado/connection_string.h"

#include <gtest/gtest.h>

#include "platform/ado/odbc_backend.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"

namespace orvane::ado {
namespace {

TEST(ConnectionString, ParsesQuotedAndBracedValues) {
  const auto cs = ConnectionString::parse(
      L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/tmp/a b;Extended Properties=\"text;HDR=Yes;FMT=Delimited\";"
      L" DRIVER={MySQL ODBC 3.51 Driver} ; PWD='x;y''z'");
  EXPECT_EQ(cs.get(L"provider"), L"Microsoft.Jet.OLEDB.4.0");
  EXPECT_EQ(cs.get(L"DATA SOURCE"), L"/tmp/a b");
  EXPECT_EQ(cs.get(L"Extended Properties"), L"text;HDR=Yes;FMT=Delimited");
  EXPECT_EQ(cs.get(L"Driver"), L"MySQL ODBC 3.51 Driver");
  EXPECT_EQ(cs.get(L"pwd"), L"x;y'z");
  EXPECT_FALSE(cs.has(L"uid"));
  EXPECT_THROW(ConnectionString::parse(L"a=\"open"), ComError);
  EXPECT_THROW(ConnectionString::parse(L"novalue;"), ComError);
}

TEST(ConnectionString, QuotedValuesCannotInjectKeywords) {
  for (const std::wstring value : {L"pa;ss=word", L"\"quoted\"", L"it's", L" lead", L"{brace}", L"plain"}) {
    const std::wstring text = L"Provider=MSDAORA;Password=" + quoteValue(value) + L";User ID=u";
    const auto cs = ConnectionString::parse(text);
    EXPECT_EQ(cs.get(L"Password"), value) << text;
    EXPECT_EQ(cs.pairs().size(), 3u) << text;
    const std::wstring odbc = L"DRIVER={x};PWD=" + quoteOdbcValue(value) + L";UID=u";
    EXPECT_EQ(ConnectionString::parse(odbc).get(L"PWD"), value) << odbc;
  }
  EXPECT_EQ(quoteValue(L"plain"), L"plain");
}

TEST(ConnectionString, JetConnectionStringQuotesPathsThatCouldAddAttributes) {
  EXPECT_EQ(makeJetConnectionString(L"/m/cluster-a.mdb"),
            L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/m/cluster-a.mdb");
  EXPECT_EQ(makeJetConnectionString(L"/m/x;Password=y.mdb"),
            L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"/m/x;Password=y.mdb\"");
  EXPECT_EQ(makeJetConnectionString(L"/m/say \"hi\".mdb"),
            L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"/m/say \"\"hi\"\".mdb\"");
}

TEST(ConnectionString, DriverMessagesHideThePasswordOnceWhereItStandsWhole) {
  const struct {
    const wchar_t* text;
    const wchar_t* password;
    const wchar_t* masked;
  } cases[] = {
      {L"Login failed: password 'hunter2' is wrong, hunter2!", L"hunter2", L"Login failed: password '****' is wrong, ****!"},
      {L"Access denied (using password: ***)", L"***", L"Access denied (using password: ****)"},
      {L"a*b**", L"*", L"a****b********"},
      {L"The server is Unavailable", L"vail", L"The server is Unavailable"},
      {L"secretive secret", L"secret", L"secretive ****"},
      {L"pw=x;y", L"x;y", L"pw=****"},
      {L"nothing to hide", L"", L"nothing to hide"},
  };
  for (const auto& c : cases) EXPECT_EQ(maskPassword(c.text, c.password), c.masked) << toUtf8(c.text);
}

TEST(ConnectionString, MaskSecretsHidesEveryPasswordForm) {
  const std::wstring masked = maskSecrets(L"Provider=MSDAORA;Data Source=db;User ID=u;Password=\"s;cret\";pwd=p2");
  EXPECT_EQ(masked.find(L"s;cret"), std::wstring::npos);
  EXPECT_EQ(masked.find(L"p2"), std::wstring::npos);
  EXPECT_NE(masked.find(L"User ID=u"), std::wstring::npos);
  EXPECT_EQ(maskSecrets(L"pwd=\"broken"), L"(connection string not shown)");
}

TEST(ConnectionString, PasswordsInsideNestedPropertiesAreMaskedToo) {
  for (const wchar_t* text :
       {L"Provider=MSDASQL;Extended Properties=\"DSN=logs;UID=u;PWD=hidden1\"",
        L"Provider=Microsoft.Jet.OLEDB.4.0;Extended Properties=\"text;HDR=Yes;Password=hidden1\"",
        L"Provider=MSDASQL;Extended Properties='Driver={x};Extra=\"PWD=hidden1;a=b\"'"}) {
    const std::wstring masked = maskSecrets(text);
    EXPECT_EQ(masked.find(L"hidden1"), std::wstring::npos) << ::testing::PrintToString(masked);
    EXPECT_NE(masked.find(L"Extended Properties"), std::wstring::npos);
  }
  EXPECT_NE(maskSecrets(L"Extended Properties=\"text;HDR=Yes\"").find(L"HDR=Yes"), std::wstring::npos);
}

TEST(OdbcMapping, SqlServerIntegratedSecurityIsRefusedClearly) {
  try {
    odbcConnectionString(ConnectionString::parse(L"Provider=SQLOLEDB;Integrated Security=SSPI;"), {}, {});
    FAIL();
  } catch (const ComError& e) {
    EXPECT_NE(e.description().find(L"Integrated Security"), std::wstring::npos);
  }
}

TEST(OdbcMapping, SqlServerGoesToFreeTdsWithEscapedValues) {
  const std::wstring odbc = odbcConnectionString(
      ConnectionString::parse(L"Provider=SQLOLEDB;uid=sa;pwd=\"a;b\";Server=Srv;Initial Catalog=Events;"), {}, {});
  EXPECT_NE(odbc.find(L"DRIVER={FreeTDS};"), std::wstring::npos) << odbc;
  EXPECT_NE(odbc.find(L"SERVER=Srv;"), std::wstring::npos);
  EXPECT_NE(odbc.find(L"DATABASE=Events;"), std::wstring::npos);
  EXPECT_NE(odbc.find(L"PWD={a;b};"), std::wstring::npos);
  EXPECT_EQ(ConnectionString::parse(odbc).get(L"PWD"), L"a;b");
  const auto withPort = ConnectionString::parse(
      odbcConnectionString(ConnectionString::parse(L"Provider=SQLOLEDB;uid=sa;Server=db.local,1499;"), {}, {}));
  EXPECT_EQ(withPort.get(L"SERVER"), L"db.local");
  EXPECT_EQ(withPort.get(L"PORT"), L"1499");
  const auto local = ConnectionString::parse(
      odbcConnectionString(ConnectionString::parse(L"Provider=SQLOLEDB;uid=sa;"), {}, {}));
  EXPECT_EQ(local.get(L"SERVER"), L"127.0.0.1");  // an empty server is the local default one
}

TEST(OdbcMapping, MySqlDriverNameIsMappedAndPortSplit) {
  const std::wstring odbc = odbcConnectionString(
      ConnectionString::parse(
          L"DRIVER={MySQL ODBC 3.51 Driver};SERVER=127.0.0.1:3399;DATABASE=ev;UID=u;PWD=p;OPTION=3"),
      {}, {});
  const auto cs = ConnectionString::parse(odbc);
  EXPECT_NE(lowerAscii(cs.get(L"DRIVER")).find(L"mariadb"), std::wstring::npos) << odbc;
  EXPECT_EQ(cs.get(L"SERVER"), L"127.0.0.1");
  EXPECT_EQ(cs.get(L"PORT"), L"3399");
  EXPECT_EQ(cs.get(L"DATABASE"), L"ev");
  EXPECT_EQ(cs.get(L"OPTION"), L"3");
}

// The SQLite drivers split at every ';' and keep braces: values go to them as they stand, and a
// value they would split is refused rather than passed in braces.
TEST(OdbcMapping, ValuesGoToADriverThatIgnoresBracesAsTheyStand) {
  std::wstring odbc;
  try {
    odbc = odbcConnectionString(ConnectionString::parse(L"DRIVER={SQLite3};Database=/data/a=b.db;Timeout=5"), {}, {});
  } catch (const ComError&) {
    GTEST_SKIP() << "the SQLite ODBC driver is not installed";
  }
  EXPECT_NE(odbc.find(L";Database=/data/a=b.db;Timeout=5;"), std::wstring::npos) << toUtf8(odbc);
  for (const wchar_t* split : {L"DRIVER={SQLite3};Database=\"/data/a;b.db\"", L"DRIVER={SQLite3};Database={/data/{a}}.db}",
                               L"DRIVER={SQLite3};Database=x;PWD=\"p;w\""}) {
    try {
      odbcConnectionString(ConnectionString::parse(split), {}, {});
      ADD_FAILURE() << toUtf8(split);
    } catch (const ComError& e) {
      EXPECT_NE(e.description().find(L"which its ODBC driver reads as the start of another key"), std::wstring::npos)
          << toUtf8(split) << ": " << toUtf8(e.description());
      EXPECT_EQ(e.description().find(L"p;w"), std::wstring::npos) << "no value is shown";
    }
  }
}

TEST(OdbcMapping, OracleWithoutDriverSaysWhatToInstall) {
  try {
    odbcConnectionString(ConnectionString::parse(L"Provider=MSDAORA;Data Source=db;User ID=u;Password=p;"), {}, {});
    SUCCEED() << "an Oracle driver is installed here";
  } catch (const ComError& e) {
    EXPECT_NE(e.description().find(L"Oracle"), std::wstring::npos);
    EXPECT_EQ(e.description().find(L"Password=p"), std::wstring::npos);
  }
}

TEST(OdbcMapping, TypesWidenUnsignedAndEightBit) {
  EXPECT_EQ(adoTypeOfOdbc(-6 /*SQL_TINYINT*/, true), 2);
  EXPECT_EQ(adoTypeOfOdbc(5 /*SQL_SMALLINT*/, true), 3);
  EXPECT_EQ(adoTypeOfOdbc(4 /*SQL_INTEGER*/, true), 20);
  EXPECT_EQ(adoTypeOfOdbc(4, false), 3);
  EXPECT_EQ(adoTypeOfOdbc(93 /*SQL_TYPE_TIMESTAMP*/, false), 135);
  EXPECT_EQ(adoTypeOfOdbc(-9 /*SQL_WVARCHAR*/, false), 202);
  EXPECT_EQ(adoTypeOfOdbc(3 /*SQL_DECIMAL*/, false), 131);
}

}  // namespace
}  // namespace orvane::ado
