/*
 * Tests checkConnectionString, which reads a connection string, picks its target back end and its
 * connect timeout, and throws ComError for any key, driver or value outside what that back end
 * reads. refusalOf turns a refusal into its description, so the case tables can look for a phrase
 * that names the key or the rule. The cases are grouped into unknown keys, drivers and steering
 * values. Key and driver names are matched without regard to case.
 */
#include "platform/ado/connection_rules.h"

#include <gtest/gtest.h>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"

namespace orvane::ado {
namespace {

// The description of the refusal of text, "" when it passed.
std::wstring refusalOf(const std::wstring& text) {
  // Only a ComError counts as a refusal; any other exception escapes and fails the test.
  try {
    checkConnectionString(text);
  } catch (const ComError& e) {
    return e.description();
  }
  // An empty result means the string was accepted, which lets EXPECT_EQ against L"" check
  // acceptance.
  return {};
}

TEST(ConnectionRules, DriverNamesKeysAndTimeoutsAreReadIgnoringCase) {
  // A lower-case driver name still maps to the MySql target, and the OPTION key passes.
  EXPECT_EQ(checkConnectionString(L"driver={mysql odbc 3.51 driver};server=db;pwd=x;Option=3").target,
            ConnectionTarget::MySql);
  EXPECT_EQ(checkConnectionString(L"provider=sqloledb;SERVER=db;UID=sa").target, ConnectionTarget::SqlServer);
  EXPECT_EQ(checkConnectionString(L"Provider=SQLOLEDB;Server=db;Connect Timeout=20").connectTimeout, 20);
  // Without a Connect Timeout key the timeout is -1.
  EXPECT_EQ(checkConnectionString(L"Provider=SQLOLEDB;Server=db").connectTimeout, -1);
  // An MSDASQL string that names the MariaDB driver maps to the same MySql target.
  EXPECT_EQ(checkConnectionString(L"Provider=MSDASQL;DRIVER={MariaDB Unicode};SERVER=db;PORT=3307;CONN_TIMEOUT=5")
                .target,
            ConnectionTarget::MySql);
  // textHeadersOf reads HDR from the Extended Properties text: HDR=No gives false.
  EXPECT_FALSE(textHeadersOf(L"text;HDR=No;FMT=Delimited"));
  // Spaces around the type name are allowed, and when no HDR key is given the result is true.
  EXPECT_TRUE(textHeadersOf(L"TEXT ; FMT=Delimited"));
}

// Each back end reads its own keys only: a key that loads a library, reads settings from a file
// or writes one (in any back end's string, hidden or not) is refused, naming it; so is anything
// else that no list holds.
TEST(ConnectionRules, KeysOutsideTheBackEndsListAreRefusedNamingThem) {
  // Each base string ends in ';', so every case appends exactly one more key to an otherwise
  // accepted string.
  const std::wstring db = L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/events.db;";
  const std::wstring text = L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/logs;Extended Properties=\"text;HDR=Yes\";";
  const std::wstring sql = L"Provider=SQLOLEDB;Server=db;uid=sa;";
  const std::wstring mysql = L"DRIVER={MySQL ODBC 3.51 Driver};SERVER=db;UID=u;";
  const struct {
    std::wstring text;
    const wchar_t* key;
  } cases[] = {
      {db + L"LoadExt=/dir/evil.so", L"LoadExt"},
      {db + L"DRIVER=/dir/evil.so", L"DRIVER"},
      {db + L"Jet OLEDB:Database Password=x", L"Jet OLEDB:Database Password"},
      {db + L"Mode=Share Deny None", L"Mode"},
      {text + L"DSN=logs", L"DSN"},
      {sql + L"DumpFile=/tmp/dump", L"DumpFile"},
      {sql + L"DumpFileAppend=/tmp/dump", L"DumpFileAppend"},
      {sql + L"DRIVER={FreeTDS}", L"DRIVER"},
      {sql + L"Database=other", L"Database"},
      {L"Provider=MSDAORA;Data Source=ora;tracefile=/tmp/trace", L"tracefile"},
      {mysql + L"PLUGIN_DIR=/dir", L"PLUGIN_DIR"},
      {mysql + L"SAVEFILE=/tmp/x.dsn", L"SAVEFILE"},
      {mysql + L"FILEDSN=/tmp/x.dsn", L"FILEDSN"},
      {mysql + L"DSN=x", L"DSN"},
      {mysql + L"USE_MYCNF=1", L"USE_MYCNF"},
      {mysql + L"INITSTMT=select 1", L"INITSTMT"},
      {mysql + L"Server = db ; Timeout=5", L"Timeout"},
      {L"Provider=MSDASQL;DRIVER={MariaDB Unicode};DSN=x", L"DSN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    // The phrase quotes the key as the case spelled it, such as tracefile in lower case, so the
    // refusal names the key as written.
    EXPECT_NE(refusalOf(c.text).find(L"its key '" + std::wstring(c.key) + L"' is not one"), std::wstring::npos)
        << toUtf8(refusalOf(c.text));
  }
}

// Drivers are the back end's own: a path, a driver it does not use, a DSN alone, or the SQLite
// ODBC drivers (with the way to read SQLite files instead) are refused before anything loads.
TEST(ConnectionRules, OnlyTheDriversTheBackEndNamesItselfAreTaken) {
  const struct {
    const wchar_t* text;
    const wchar_t* phrase;
  } cases[] = {
      {L"DRIVER=/dir/evil.so", L"never a library file"},
      {L"DRIVER={/dir/libmysql.so};SERVER=db", L"never a library file"},
      {L"Provider=MSDASQL;Driver={C:\\evil.dll}", L"never a library file"},
      {L"DRIVER={SQLite3};Database=/data/x.db", L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<file>"},
      {L"DRIVER={SQLite};Database=/data/x.db", L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<file>"},
      {L"Provider=MSDASQL;DRIVER={SQLite3 ODBC Driver};Database=file:/tmp/x.db?mode=rwc", L"SQLite database files"},
      {L"DRIVER={FreeTDS};SERVER=db", L"is not one this system uses"},
      {L"DRIVER={PostgreSQL Unicode};SERVER=db", L"is not one this system uses"},
      {L"DSN=logs", L"neither a provider nor an ODBC driver"},
      {L"FILEDSN=/tmp/x.dsn", L"neither a provider nor an ODBC driver"},
      {L"Provider=Evil.Provider;Data Source=x", L"Provider cannot be found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    // Each refusal must hold its phrase; when it does not, the message shows the whole
    // description.
    EXPECT_NE(refusalOf(c.text).find(c.phrase), std::wstring::npos) << toUtf8(refusalOf(c.text));
  }
}

// Values that choose what a reader does are checked as well.
TEST(ConnectionRules, ValuesThatSteerTheReaderAreChecked) {
  const std::wstring mysql = L"DRIVER={MySQL ODBC 3.51 Driver};SERVER=db;";
  const struct {
    std::wstring text;
    const wchar_t* phrase;
  } cases[] = {
      {mysql + L"OPTION=65539", L"flags other than 1 and 2"},  // USE_MYCNF: option files, a plugin folder
      {mysql + L"OPTION=4", L"flags other than 1 and 2"},      // a trace file
      {mysql + L"OPTION=3x", L"'OPTION' is not a whole number"},
      {mysql + L"PORT=3306;x", L"malformed"},
      {mysql + L"PORT=33 06", L"'PORT' is not a whole number"},
      {mysql + L"CONN_TIMEOUT=-1", L"'CONN_TIMEOUT' is not a whole number"},
      {mysql + L"PWD=\"a;DRIVER=/dir/evil.so\"", L"'PWD' is in quotes"},
      {mysql + L"UID='u'", L"'UID' is in quotes"},
      {L"Provider=SQLOLEDB;Server=db;Connect Timeout=soon", L"'Connect Timeout' is not a whole number"},
      {L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/logs;Extended Properties=\"text;HDR=Yes;DRIVER=/dir/evil.so\"",
       L"Extended Properties hold 'DRIVER'"},
      {L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/logs;Extended Properties=\"text;HDR=Maybe\"",
       L"Extended Properties hold 'HDR'"},
      {L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/logs;Extended Properties=\"text;MaxScanRows=0\"",
       L"Extended Properties hold 'MaxScanRows'"},
      {L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x.xls;Extended Properties=\"Excel 8.0\"",
       L"its key 'Extended Properties' is not one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    EXPECT_NE(refusalOf(c.text).find(c.phrase), std::wstring::npos) << toUtf8(refusalOf(c.text));
  }
  // 3 is 1 plus 2 and 0 holds no flags, so both pass.
  EXPECT_EQ(refusalOf(mysql + L"OPTION=3"), L"");
  EXPECT_EQ(refusalOf(mysql + L"OPTION=0"), L"");
}

}  // namespace
}  // namespace orvane::ado
