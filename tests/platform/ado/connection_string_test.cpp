/*
 * Tests ConnectionString::parse and the ODBC mapping built on it. parse reads keys without regard
 * to case and accepts quoted and braced values. quoteValue and quoteOdbcValue write a value so
 * that it parses back to itself. maskPassword and maskSecrets hide secrets in messages.
 * odbcConnectionString turns a checked string into a driver-manager string for the installed
 * driver list, or for a list it is given. Several cases feed one function's output back into parse
 * to check the round trip. Parse failures surface as ComError, whose description names the
 * character and its position.
 */
#include "platform/ado/connection_string.h"

#include <gtest/gtest.h>

#include "platform/ado/connection_rules.h"
#include "platform/ado/odbc_backend.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"

namespace orvane::ado {
namespace {

TEST(ConnectionString, ParsesQuotedAndBracedValues) {
  // Quotes keep the ';' inside Extended Properties, braces are stripped from the driver name,
  // spaces around ';' are dropped, and in 'x;y''z' the doubled quote stands for one.
  const auto cs = ConnectionString::parse(
      L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/tmp/a b;Extended Properties=\"text;HDR=Yes;FMT=Delimited\";"
      L" DRIVER={MySQL ODBC 3.51 Driver} ; PWD='x;y''z'");
  EXPECT_EQ(cs.get(L"provider"), L"Microsoft.Jet.OLEDB.4.0");
  EXPECT_EQ(cs.get(L"DATA SOURCE"), L"/tmp/a b");
  EXPECT_EQ(cs.get(L"Extended Properties"), L"text;HDR=Yes;FMT=Delimited");
  EXPECT_EQ(cs.get(L"Driver"), L"MySQL ODBC 3.51 Driver");
  EXPECT_EQ(cs.get(L"pwd"), L"x;y'z");
  EXPECT_FALSE(cs.has(L"uid"));
  // An unclosed quote throws, and so does a part without '=' such as "novalue".
  EXPECT_THROW(ConnectionString::parse(L"a=\"open"), ComError);
  EXPECT_THROW(ConnectionString::parse(L"novalue;"), ComError);
}

// unixODBC's driver manager skips every isspace character before a key, so "\vDRIVER=..." is a
// key to it; no control character may stand anywhere, in keys, values or quotes alike.
TEST(ConnectionString, ControlCharactersAreRefusedWhereverTheyStand) {
  for (const wchar_t c : {L'\0', L'\t', L'\n', L'\v', L'\f', L'\r', L'\x01', L'\x1b', L'\x1f', L'\x7f'}) {
    // Only a prefix of the code is built: '\x1b' is at least 0x10 and gives "U+001", which the
    // message's "U+001B" contains, while '\t' gives "U+000".
    const std::wstring code = c == 0x7f ? L"U+007F" : c < 0x10 ? L"U+000" : L"U+001";
    // The character is tried in four places: right after a ';' as if starting a key, inside
    // quotes, inside braces, and at the very start.
    for (const std::wstring& text :
         {L"DRIVER={MySQL ODBC 3.51 Driver};" + std::wstring(1, c) + L"DRIVER=/dir/evil.so",
          L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"/data/a" + std::wstring(1, c) + L"b\"",
          L"PWD={a" + std::wstring(1, c) + L"}", std::wstring(1, c) + L"Provider=SQLOLEDB"}) {
      SCOPED_TRACE(::testing::PrintToString(toUtf8(text)));
      try {
        ConnectionString::parse(text);
        ADD_FAILURE() << "parsed";
      } catch (const ComError& e) {
        EXPECT_NE(e.description().find(L"control character " + code), std::wstring::npos) << toUtf8(e.description());
        // The position is counted from 1, so a character at index 0 is "at character 1".
        EXPECT_NE(e.description().find(L"at character " + std::to_wstring(text.find(c) + 1)), std::wstring::npos);
      }
      // When parsing fails, maskSecrets shows a fixed text instead of any part of the string.
      EXPECT_EQ(maskSecrets(text), L"(connection string not shown)");
    }
  }
}

// The driver manager reads a value in braces only when the brace follows the '=' at once; so
// does this parser, with quotes too, so that nothing is hidden from one reader and not the other.
TEST(ConnectionString, QuotesAndBracesCountOnlyRightAfterTheEqualsSign) {
  // With a space before '{' the brace is ordinary text, so the value ends at the first ';': PWD is
  // "{a" and DRIVER becomes a key of its own.
  const auto braced = ConnectionString::parse(L"PWD= {a;DRIVER=/dir/evil.so}");
  EXPECT_EQ(braced.get(L"PWD"), L"{a");
  EXPECT_EQ(braced.get(L"DRIVER"), L"/dir/evil.so}");
  const auto quoted = ConnectionString::parse(L"Data Source= \"a;Provider=MSDASQL\"");
  EXPECT_EQ(quoted.get(L"Data Source"), L"\"a");
  EXPECT_EQ(quoted.get(L"Provider"), L"MSDASQL\"");
  // isQuoted is true for a value in quotes but not for one in braces.
  EXPECT_TRUE(ConnectionString::parse(L"PWD='a;b'").isQuoted(L"pwd"));
  EXPECT_FALSE(ConnectionString::parse(L"PWD={a;b}").isQuoted(L"pwd"));
}

TEST(ConnectionString, QuotedValuesCannotInjectKeywords) {
  // Each value goes through quoteValue and must parse back to itself in exactly three pairs, so no
  // ';', '=' or quote inside it adds a key.
  for (const std::wstring value : {L"pa;ss=word", L"\"quoted\"", L"it's", L" lead", L"{brace}", L"plain"}) {
    const std::wstring text = L"Provider=MSDAORA;Password=" + quoteValue(value) + L";User ID=u";
    const auto cs = ConnectionString::parse(text);
    EXPECT_EQ(cs.get(L"Password"), value) << text;
    EXPECT_EQ(cs.pairs().size(), 3u) << text;
    // quoteOdbcValue must round-trip the same values for an ODBC-style string.
    const std::wstring odbc = L"DRIVER={x};PWD=" + quoteOdbcValue(value) + L";UID=u";
    EXPECT_EQ(ConnectionString::parse(odbc).get(L"PWD"), value) << odbc;
  }
  EXPECT_EQ(quoteValue(L"plain"), L"plain");
}

TEST(ConnectionString, JetConnectionStringQuotesPathsThatCouldAddAttributes) {
  EXPECT_EQ(makeJetConnectionString(L"/m/cluster-a.mdb"),
            L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/m/cluster-a.mdb");
  // A path holding ';' is put in double quotes, so "Password=y.mdb" stays part of Data Source.
  EXPECT_EQ(makeJetConnectionString(L"/m/x;Password=y.mdb"),
            L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"/m/x;Password=y.mdb\"");
  // Inside the quotes, each double quote in the path is doubled.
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
  // Whole occurrences become "****" each, so each '*' of "a*b**" turns into four. An occurrence
  // with letters right beside it, as "vail" in Unavailable or "secret" in secretive, is left
  // alone, and an empty password changes nothing.
  for (const auto& c : cases) EXPECT_EQ(maskPassword(c.text, c.password), c.masked) << toUtf8(c.text);
}

TEST(ConnectionString, MaskSecretsHidesEveryPasswordForm) {
  // Both the Password and pwd forms are hidden, even a quoted value holding ';', while User ID
  // stays visible.
  const std::wstring masked = maskSecrets(L"Provider=MSDAORA;Data Source=db;User ID=u;Password=\"s;cret\";pwd=p2");
  EXPECT_EQ(masked.find(L"s;cret"), std::wstring::npos);
  EXPECT_EQ(masked.find(L"p2"), std::wstring::npos);
  EXPECT_NE(masked.find(L"User ID=u"), std::wstring::npos);
  EXPECT_EQ(maskSecrets(L"pwd=\"broken"), L"(connection string not shown)");
}

TEST(ConnectionString, PasswordsInsideNestedPropertiesAreMaskedToo) {
  // Passwords are hidden even inside quoted Extended Properties, including a single-quoted value
  // that nests double quotes.
  for (const wchar_t* text :
       {L"Provider=MSDASQL;Extended Properties=\"DSN=logs;UID=u;PWD=hidden1\"",
        L"Provider=Microsoft.Jet.OLEDB.4.0;Extended Properties=\"text;HDR=Yes;Password=hidden1\"",
        L"Provider=MSDASQL;Extended Properties='Driver={x};Extra=\"PWD=hidden1;a=b\"'"}) {
    const std::wstring masked = maskSecrets(text);
    EXPECT_EQ(masked.find(L"hidden1"), std::wstring::npos) << ::testing::PrintToString(masked);
    EXPECT_NE(masked.find(L"Extended Properties"), std::wstring::npos);
  }
  // A nested value that is not a secret stays visible.
  EXPECT_NE(maskSecrets(L"Extended Properties=\"text;HDR=Yes\"").find(L"HDR=Yes"), std::wstring::npos);
}

TEST(OdbcMapping, SqlServerIntegratedSecurityIsRefusedClearly) {
  try {
    // The call must throw; FAIL fires if it returns, and the message must name Integrated
    // Security.
    odbcConnectionString(checkConnectionString(L"Provider=SQLOLEDB;Integrated Security=SSPI;"), {}, {});
    FAIL();
  } catch (const ComError& e) {
    EXPECT_NE(e.description().find(L"Integrated Security"), std::wstring::npos);
  }
}

TEST(OdbcMapping, SqlServerGoesToFreeTdsWithEscapedValues) {
  // The SQL Server target is written for FreeTDS, Initial Catalog becomes DATABASE, and a value
  // holding ';' is written in braces, which parse reads back as a;b.
  const std::wstring odbc = odbcConnectionString(
      checkConnectionString(L"Provider=SQLOLEDB;uid=sa;pwd=\"a;b\";Server=Srv;Initial Catalog=Events;"), {}, {});
  EXPECT_NE(odbc.find(L"DRIVER={FreeTDS};"), std::wstring::npos) << odbc;
  EXPECT_NE(odbc.find(L"SERVER=Srv;"), std::wstring::npos);
  EXPECT_NE(odbc.find(L"DATABASE=Events;"), std::wstring::npos);
  EXPECT_NE(odbc.find(L"PWD={a;b};"), std::wstring::npos);
  EXPECT_EQ(ConnectionString::parse(odbc).get(L"PWD"), L"a;b");
  // "db.local,1499" is split at the comma into SERVER and PORT.
  const auto withPort = ConnectionString::parse(
      odbcConnectionString(checkConnectionString(L"Provider=SQLOLEDB;uid=sa;Server=db.local,1499;"), {}, {}));
  EXPECT_EQ(withPort.get(L"SERVER"), L"db.local");
  EXPECT_EQ(withPort.get(L"PORT"), L"1499");
  const auto local = ConnectionString::parse(
      odbcConnectionString(checkConnectionString(L"Provider=SQLOLEDB;uid=sa;"), {}, {}));
  EXPECT_EQ(local.get(L"SERVER"), L"127.0.0.1");  // an empty server is the local default one
}

TEST(OdbcMapping, MySqlDriverNameIsMappedAndPortSplit) {
  // The MySQL driver name is replaced by one containing "mariadb", and "host:port" is split at the
  // colon.
  const std::wstring odbc = odbcConnectionString(
      checkConnectionString(L"DRIVER={MySQL ODBC 3.51 Driver};SERVER=127.0.0.1:3399;DATABASE=ev;UID=u;PWD=p;OPTION=3"),
      {}, {});
  const auto cs = ConnectionString::parse(odbc);
  EXPECT_NE(lowerAscii(cs.get(L"DRIVER")).find(L"mariadb"), std::wstring::npos) << odbc;
  EXPECT_EQ(cs.get(L"SERVER"), L"127.0.0.1");
  EXPECT_EQ(cs.get(L"PORT"), L"3399");
  EXPECT_EQ(cs.get(L"DATABASE"), L"ev");
  EXPECT_EQ(cs.get(L"OPTION"), L"3");
}

// FreeTDS ends a braced value at its first '}' (it does not read "}}" as one) and reads what
// follows as keys, DumpFile among them, which writes a file: such a value is refused for it. The
// MariaDB driver reads "}}" as the driver manager does, so its values keep their '}'.
TEST(OdbcMapping, AValueItsDriverWouldEndEarlyIsRefusedAndOnlyThere) {
  for (const wchar_t* text : {L"Provider=SQLOLEDB;uid=sa;pwd=\"a}};DumpFile=/tmp/x;\";Server=db",
                              L"Provider=SQLOLEDB;uid=sa;Server=db;Initial Catalog=\"ev}DumpFileAppend=/tmp/x\""}) {
    try {
      odbcConnectionString(checkConnectionString(text), {}, {});
      ADD_FAILURE() << toUtf8(text);
    } catch (const ComError& e) {
      // The refusal says the value holds '}' but never quotes the value itself.
      EXPECT_NE(e.description().find(L"holds '}'"), std::wstring::npos) << toUtf8(e.description());
      EXPECT_EQ(e.description().find(L"DumpFile"), std::wstring::npos) << "no value is shown";
    }
  }
  const std::wstring mysql = odbcConnectionString(
      checkConnectionString(L"DRIVER={MySQL ODBC 3.51 Driver};SERVER=db;UID=u;PWD={a}};PLUGIN_DIR=/x;}"), {}, {});
  // For the MariaDB driver a braced value keeps its doubled "}}" as written.
  EXPECT_NE(mysql.find(L"PWD={a}};PLUGIN_DIR=/x;}"), std::wstring::npos) << toUtf8(mysql);
}

TEST(OdbcMapping, OracleWithoutDriverSaysWhatToInstall) {
  // Either outcome passes: with a driver installed the call returns; without one the message names
  // what to install and does not echo Password=p.
  try {
    odbcConnectionString(checkConnectionString(L"Provider=MSDAORA;Data Source=db;User ID=u;Password=p;"), {}, {});
    SUCCEED() << "an Oracle driver is installed here";
  } catch (const ComError& e) {
    EXPECT_NE(e.description().find(L"Oracle"), std::wstring::npos);
    EXPECT_EQ(e.description().find(L"Password=p"), std::wstring::npos);
  }
}

// The driver list given rather than asked of unixODBC: each target finds its own driver among
// others (never the SQLite one), is refused clearly without one, and reads its values the way
// that driver reads braces, whatever is installed here.
TEST(OdbcMapping, AGivenDriverListDecidesTheDriverAndHowValuesAreWritten) {
  // The list also holds an SQLite driver, which no target may choose.
  const std::vector<std::wstring> drivers = {L"SQLite3", L"FreeTDS", L"MariaDB Unicode", L"Oracle 21 ODBC driver"};
  struct Case {
    const wchar_t* text;
    const wchar_t* driver;
    const wchar_t* written;  // a part of the ODBC string
  };
  const Case cases[] = {
      {L"Provider=SQLOLEDB;uid=sa;pwd=\"a;b\";Server=db,1499", L"FreeTDS", L"PWD={a;b};"},
      {L"DRIVER={MySQL ODBC 3.51 Driver};SERVER=db:3399;UID=u;PWD={a}};x}", L"MariaDB Unicode", L"PWD={a}};x};"},
      {L"Provider=MSDAORA;Data Source=db;User ID=u;Password=p", L"Oracle 21 ODBC driver", L"DBQ=db;UID=u;PWD=p;"},
  };
  for (const Case& c : cases) {
    const std::wstring odbc = odbcConnectionString(checkConnectionString(c.text), {}, {}, drivers);
    EXPECT_EQ(ConnectionString::parse(odbc).get(L"DRIVER"), c.driver) << toUtf8(odbc);
    EXPECT_NE(odbc.find(c.written), std::wstring::npos) << toUtf8(odbc);
  }
  // Oracle's driver is not known to read braces: a ';' is refused there, not braced.
  EXPECT_THROW(odbcConnectionString(checkConnectionString(L"Provider=MSDAORA;Data Source=db;User ID=u;Password=\"a;b\""),
                                    {}, {}, drivers),
               ComError);
  for (const wchar_t* text : {L"Provider=SQLOLEDB;uid=sa;Server=db", L"DRIVER={MySQL ODBC 3.51 Driver};SERVER=db",
                              L"Provider=MSDAORA;Data Source=db;User ID=u;Password=p"}) {
    try {
      // Given only an SQLite driver, each target is refused with a message that says which driver
      // is installed.
      odbcConnectionString(checkConnectionString(text), {}, {}, {L"SQLite3"});
      ADD_FAILURE() << toUtf8(text);
    } catch (const ComError& e) {
      EXPECT_NE(e.description().find(L"is installed"), std::wstring::npos) << toUtf8(e.description());
    }
  }
}

TEST(OdbcMapping, TypesWidenUnsignedAndEightBit) {
  // The second argument marks the column as unsigned. Unsigned SMALLINT maps to 3, the same as
  // signed INTEGER, and unsigned INTEGER maps to 20 instead of 3.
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
