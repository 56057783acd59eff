/*
 * Tests the connection-string builders for each back end and the Schema.ini upkeep of the
 * text-folder sources. Each builder's output is checked three ways: against golden strings,
 * against the allow-lists of ado::checkConnectionString, and by parsing it back, so values holding
 * ';', '}', '=' or quotes stay one value each. SchemaIniTest gives each test its own temporary
 * folder. updateSchemaIni returns true only when it wrote something, so calling it a second time
 * shows that nothing is left to change. Other tests plant links, folders, pipes and another user's
 * file at Schema.ini's path, feed header names holding line breaks, and count the bytes read from
 * a large file.
 */
#include "analysis/datasource/ado_connection_string.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "platform/ado/connection_rules.h"
#include "platform/ado/connection_string.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "analysis/datasource/source_factory.h"
#include "platform/profile/private_profile.h"
#include "tests/platform/ado/ado_test_support.h"
#include "tests/platform/win32/data_read_seams.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Every string the builders write passes the rules of connection strings, read by the back end
// its builder means: the allow-lists hold what the system itself writes.
TEST(AdoConnectionStrings, EveryStringTheBuildersWriteIsAllowedForItsBackEnd) {
  MsSQLConnString sql;
  // The comma operator sets four fields in one statement. The values hold ',', ';', '=' and '}' so
  // that the allow-lists see escaped values.
  sql.server = L"db01,1499", sql.login = L"sa", sql.password = L"p;w=1}", sql.initialCatalog = L"Events";
  MsSQLConnString integrated;
  integrated.integratedSecurity = true;
  MsAccessConnString access;
  // The test expects both the Access string and the Jet string to be judged as the SqliteFile
  // target.
  access.filePath = L"/data/events;x.mdb", access.login = L"Admin";
  OracleConnString oracle;
  oracle.server = L"ora", oracle.login = L"u", oracle.password = L"'quoted\"";
  MySQLConnString mysql;
  mysql.server = L"127.0.0.1:3306", mysql.database = L"ev", mysql.login = L"u", mysql.password = L"a}b;c";
  CsvConnString csv;
  csv.folder = L"/logs/a;b", csv.hasHeaders = true;
  W3CConnString w3c;
  w3c.folder = L"/logs";
  const struct {
    std::wstring text;
    ado::ConnectionTarget target;
  } cases[] = {
      {sql.connectionString(), ado::ConnectionTarget::SqlServer},
      {integrated.connectionString(), ado::ConnectionTarget::SqlServer},
      {access.connectionString(), ado::ConnectionTarget::SqliteFile},
      {ado::makeJetConnectionString(L"/m/cluster-a;b.mdb"), ado::ConnectionTarget::SqliteFile},
      {oracle.connectionString(), ado::ConnectionTarget::Oracle},
      {mysql.connectionString(), ado::ConnectionTarget::MySql},
      {csv.connectionString(), ado::ConnectionTarget::TextFolder},
      {w3c.connectionString(), ado::ConnectionTarget::TextFolder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    try {
      // A refused string throws a ComError. It is caught here and turned into a failure carrying
      // its description, so the loop goes on to the next case.
      EXPECT_EQ(ado::checkConnectionString(c.text).target, c.target);
    } catch (const ComError& e) {
      ADD_FAILURE() << toUtf8(e.description());
    }
  }
}

TEST(AdoConnectionStrings, GoldenStrings) {
  MsSQLConnString integrated;
  integrated.integratedSecurity = true;
  // Integrated security writes neither uid nor a server.
  EXPECT_EQ(integrated.connectionString(), L"Provider=SQLOLEDB;Integrated Security=SSPI;");

  MsSQLConnString sa;
  sa.login = L"sa";
  sa.server = L"Srv";
  sa.initialCatalog = L"Events";
  EXPECT_EQ(sa.connectionString(), L"Provider=SQLOLEDB;uid=sa;Server=Srv;Initial Catalog=Events;");
  sa.password = L"pw";
  // Keys come in this order: uid, then pwd only when the password is not empty, then Server and
  // Initial Catalog. A default builder still writes an empty uid.
  EXPECT_EQ(sa.connectionString(), L"Provider=SQLOLEDB;uid=sa;pwd=pw;Server=Srv;Initial Catalog=Events;");
  EXPECT_EQ(MsSQLConnString().connectionString(), L"Provider=SQLOLEDB;uid=;");

  MsAccessConnString access;
  access.filePath = L"/data/events.mdb";
  access.login = L"ignored";
  // The Access string ignores the login and has no trailing ';'.
  EXPECT_EQ(access.connectionString(), L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/events.mdb");

  OracleConnString oracle;
  oracle.server = L"orcl";
  oracle.login = L"u";
  oracle.password = L"p";
  EXPECT_EQ(oracle.connectionString(), L"Provider=MSDAORA;Data Source=orcl;User ID=u;Password=p;");
  // Oracle writes all of its keys even when they are empty.
  EXPECT_EQ(OracleConnString().connectionString(), L"Provider=MSDAORA;Data Source=;User ID=;Password=;");

  MySQLConnString mysql;
  mysql.server = L"db";
  mysql.database = L"ev";
  mysql.login = L"u";
  mysql.password = L"p";
  EXPECT_EQ(mysql.connectionString(),
            L"DRIVER={MySQL ODBC 3.51 Driver};SERVER=db;DATABASE=ev;UID=u;PWD=p;OPTION=3");

  CsvConnString csv;
  csv.folder = L"F";
  csv.hasHeaders = false;
  // HDR follows hasHeaders as No or Yes, and kind names the provider of each builder.
  EXPECT_EQ(csv.connectionString(),
            L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=F;Extended Properties=\"text;HDR=No;FMT=Delimited\"");
  W3CConnString w3c;
  w3c.folder = L"F";
  w3c.hasHeaders = true;
  EXPECT_EQ(w3c.connectionString(),
            L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=F;Extended Properties=\"text;HDR=Yes;FMT=Delimited\"");
  EXPECT_EQ(csv.kind, kProviderCsv);
  EXPECT_EQ(w3c.kind, kProviderW3C);
}

TEST(AdoConnectionStrings, ValuesCannotInjectKeywords) {
  MsSQLConnString sql;
  sql.login = L"u";
  sql.password = L"x;Integrated Security=SSPI";
  // Parsed back, the injected text stays inside pwd and adds no Integrated Security key.
  auto cs = ado::ConnectionString::parse(sql.connectionString());
  EXPECT_EQ(cs.get(L"pwd"), sql.password);
  EXPECT_FALSE(cs.has(L"Integrated Security"));

  MySQLConnString mysql;
  mysql.password = L"a;OPTION=0}";
  // The '}' and ';' inside PWD cannot override the OPTION value the builder writes, which stays 3.
  cs = ado::ConnectionString::parse(mysql.connectionString());
  EXPECT_EQ(cs.get(L"PWD"), mysql.password);
  EXPECT_EQ(cs.get(L"OPTION"), L"3");

  CsvConnString csv;
  csv.folder = L"/logs/a;b \"c\"";
  // The folder's ';' and quotes come back unchanged as Data Source, and Extended Properties stays
  // intact.
  cs = ado::ConnectionString::parse(csv.connectionString());
  EXPECT_EQ(cs.get(L"Data Source"), csv.folder);
  EXPECT_EQ(cs.get(L"Extended Properties"), L"text;HDR=No;FMT=Delimited");
}

TEST(AdoConnectionStrings, CopiesTakeEveryField) {
  MsAccessConnString a;
  a.filePath = L"f.mdb";
  a.login = L"l";
  a.password = L"p";
  // A copy keeps kind and the login fields, so both build the same string.
  MsAccessConnString b = a;
  EXPECT_EQ(b.kind, kProviderAccess);
  EXPECT_EQ(b.login, L"l");
  EXPECT_EQ(b.password, L"p");
  EXPECT_EQ(b.connectionString(), a.connectionString());
}

TEST(AdoConnectionStrings, SchemaTypeWordsAndNames) {
  struct Case { std::int32_t type; const wchar_t* word; };
  for (const Case& c : {Case{2, L"long"}, Case{3, L"long"}, Case{11, L"long"}, Case{21, L"long"},
                        Case{4, L"double"}, Case{14, L"double"}, Case{131, L"double"}, Case{139, L"double"},
                        Case{6, L"text"}, Case{7, L"DateTime"}, Case{64, L"DateTime"}, Case{135, L"DateTime"},
                        Case{8, L"text"}, Case{202, L"text"}, Case{72, L"text"}})
    EXPECT_EQ(schemaTypeWord(c.type), c.word) << c.type;
  // In these cases only the name made of letters alone stays bare; a space, '_' or '+' brings
  // quotes.
  EXPECT_EQ(schemaColumnName(L"Source IP"), L"\"Source IP\"");
  EXPECT_EQ(schemaColumnName(L"SourceIP"), L"SourceIP");
  EXPECT_EQ(schemaColumnName(L"src_ip"), L"\"src_ip\"");
  EXPECT_EQ(schemaColumnName(L"a+b"), L"\"a+b\"");
}

class SchemaIniTest : public ado::testing::TempFolder {
 protected:
  CsvConnString connection(bool headers) {
    CsvConnString c;
    c.folder = folder();
    c.hasHeaders = headers;
    return c;
  }
  std::wstring ini() const { return path("Schema.ini"); }
  std::wstring entry(const wchar_t* section, const wchar_t* key) const {
    return getPrivateProfileString(section, key, L"<none>", ini());
  }
};

TEST_F(SchemaIniTest, FreshSectionHoldsOptionsAndColumns) {
  // The header covers the quoting cases. The data row decides each column's type: "80" gives long,
  // "1/5/2004" gives DateTime, "0.5" gives double, and the rest give text.
  write("log.csv", "Source IP,SourceIP,src_ip,port,at,ratio\n1.1.1.1,x,y,80,1/5/2004,0.5\n");
  CsvConnString c = connection(true);
  EXPECT_FALSE(c.hasSchemaSection(L"log.csv"));
  EXPECT_TRUE(c.updateSchemaIni(L"log.csv", false));
  EXPECT_TRUE(c.hasSchemaSection(L"log.csv"));
  EXPECT_EQ(entry(L"log.csv", L"ColNameHeader"), L"True");
  EXPECT_EQ(entry(L"log.csv", L"MaxScanRows"), L"100");
  EXPECT_EQ(entry(L"log.csv", L"Format"), L"CSVDelimited");
  EXPECT_EQ(entry(L"log.csv", L"DecimalSymbol"), L".");
  // Quoted names lose their quotes when a profile value is read whole; the raw file keeps them.
  std::ifstream in(dir_ / "Schema.ini");
  std::stringstream raw;
  raw << in.rdbuf();
  EXPECT_NE(raw.str().find("Col1=\"Source IP\" text"), std::string::npos) << raw.str();
  EXPECT_EQ(entry(L"log.csv", L"Col2"), L"SourceIP text");
  EXPECT_NE(raw.str().find("Col3=\"src_ip\" text"), std::string::npos);
  EXPECT_EQ(entry(L"log.csv", L"Col4"), L"port long");
  EXPECT_EQ(entry(L"log.csv", L"Col5"), L"at DateTime");
  EXPECT_EQ(entry(L"log.csv", L"Col6"), L"ratio double");
  EXPECT_FALSE(c.updateSchemaIni(L"log.csv", false));  // second time: nothing to write
  // Table names use '#' in place of '.', and an empty name gives an empty path. A name that climbs
  // out of the folder, or one of '#' alone, throws.
  EXPECT_EQ(c.tableFilePath(L"log#csv"), path("log.csv"));
  EXPECT_EQ(c.tableFilePath(L""), L"");
  EXPECT_THROW(c.tableFilePath(L"../secret#csv"), std::runtime_error);
  EXPECT_THROW(c.tableFilePath(L"##"), std::runtime_error);
}

TEST_F(SchemaIniTest, ExistingOptionsAreKeptOrMended) {
  write("a.csv", "x\n1\n");
  write("Schema.ini",
        "[a.csv]\nColNameHeader=TRUE\nMaxScanRows=0\nFormat=TabDelimited\nDecimalSymbol=,\nCol1=x long\n"
        "[b.csv]\nMaxScanRows=-5\n");
  CsvConnString c = connection(true);
  // a.csv's options are kept as the user set them, even MaxScanRows=0, so nothing is written.
  EXPECT_FALSE(c.updateSchemaIni(L"a.csv", true));
  EXPECT_EQ(entry(L"a.csv", L"MaxScanRows"), L"0");
  EXPECT_EQ(entry(L"a.csv", L"Format"), L"TabDelimited");
  // b.csv's MaxScanRows of -5 is mended to 100. With skipColumns set, no Col entries are written.
  EXPECT_TRUE(c.updateSchemaIni(L"b.csv", true));
  EXPECT_EQ(entry(L"b.csv", L"MaxScanRows"), L"100");
  EXPECT_EQ(entry(L"b.csv", L"Col1"), L"<none>");  // skipColumns
  CsvConnString noHeaders = connection(false);
  // Without headers ColNameHeader changes to False, and that counts as a write.
  EXPECT_TRUE(noHeaders.updateSchemaIni(L"a.csv", true));
  EXPECT_EQ(entry(L"a.csv", L"ColNameHeader"), L"False");
}

TEST_F(SchemaIniTest, StaleColumnListIsRewritten) {
  write("ev.csv", "a,b,c\n1,2,3\n");
  write("Schema.ini", "[ev.csv]\nColNameHeader=True\nMaxScanRows=100\nFormat=CSVDelimited\nDecimalSymbol=.\n"
                      "Col1=a long\nCol2=old long\n");
  CsvConnString c = connection(true);
  // The stored names differ from the header (old against b, and c is missing), so the whole list
  // is rewritten.
  EXPECT_TRUE(c.updateSchemaIni(L"ev.csv", false));
  EXPECT_EQ(entry(L"ev.csv", L"Col2"), L"b long");
  EXPECT_EQ(entry(L"ev.csv", L"Col3"), L"c long");
  // A list that matches stays as the user left it (types included).
  write("Schema.ini", "[ev.csv]\nColNameHeader=True\nMaxScanRows=100\nFormat=CSVDelimited\nDecimalSymbol=.\n"
                      "Col1=a text\nCol2=b long\nCol3=c double\n");
  EXPECT_FALSE(c.updateSchemaIni(L"ev.csv", false));
  EXPECT_EQ(entry(L"ev.csv", L"Col1"), L"a text");
}

TEST_F(SchemaIniTest, W3cFilesGetTheirFieldNames) {
  // W3C column names come from the #Fields line: c-ip holds text and sc-status holds numbers.
  write("ex.log", "#Version: 1.0\n#Fields: date c-ip sc-status\n2004-01-05 1.1.1.1 200\n");
  W3CConnString c;
  c.folder = folder();
  c.hasHeaders = true;
  EXPECT_TRUE(c.updateSchemaIni(L"ex.log", false));
  EXPECT_EQ(entry(L"ex.log", L"Col2"), L"c-ip text");
  EXPECT_EQ(entry(L"ex.log", L"Col3"), L"sc-status long");
}

TEST_F(SchemaIniTest, UnreadableFileWritesNoColumns) {
  CsvConnString c = connection(true);
  // The missing file throws only after the options were written, so Format is present but Col1 is
  // not.
  EXPECT_THROW(c.updateSchemaIni(L"missing.csv", false), ComError);
  EXPECT_EQ(entry(L"missing.csv", L"Col1"), L"<none>");
  EXPECT_EQ(entry(L"missing.csv", L"Format"), L"CSVDelimited");  // written before the failure
}

// Schema.ini lies in a folder that data names: it is replaced only as a regular file of this
// user, never written through a link (a shell's start-up file, say) or into another's file.
TEST_F(SchemaIniTest, ALinkOrAnotherUsersFileAtItsPathIsRefusedNamingIt) {
  write("events.csv", "src,port\n10.0.0.1,80\n");
  // profile is the file a link could overwrite, and "created" is the name a dangling link could
  // create.
  write("profile", "# a start-up file\n");
  CsvConnString c = connection(true);
  struct Case {
    const char* name;
    std::function<void()> plant;
    const wchar_t* phrase;
  };
  std::vector<Case> cases = {
      {"a link to a file", [this] { fs::create_symlink(dir_ / "profile", dir_ / "Schema.ini"); }, L"symbolic link"},
      {"a link to nothing yet", [this] { fs::create_symlink(dir_ / "created", dir_ / "Schema.ini"); }, L"symbolic link"},
      {"a folder", [this] { fs::create_directory(dir_ / "Schema.ini"); }, L"directory"},
      // Read before it is written: a pipe without a writer must fail that read, not block it.
      {"a named pipe", [this] { ASSERT_EQ(::mkfifo((dir_ / "Schema.ini").c_str(), 0600), 0); }, L"not a regular file"},
  };
  // Giving a file to another uid needs root, so that case runs only as root.
  if (::geteuid() == 0)
    cases.push_back({"another user's file", [this] {
                       write("Schema.ini", "");
                       ASSERT_EQ(::chown((dir_ / "Schema.ini").c_str(), 65534, 65534), 0);
                     },
                     L"belongs to another user"});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    k.plant();
    // Both modes must refuse, because even an update of the options alone writes the file.
    for (const bool skipColumns : {true, false}) {
      try {
        c.updateSchemaIni(L"events.csv", skipColumns);
        ADD_FAILURE() << "written";
      } catch (const std::runtime_error& e) {
        // The error names Schema.ini's full path and a phrase for the kind of object found there.
        EXPECT_NE(std::string(e.what()).find(toUtf8(ini())), std::string::npos) << e.what();
        EXPECT_NE(fromUtf8(e.what()).find(k.phrase), std::wstring::npos) << e.what();
      }
    }
    // The planted object is removed so that the next case finds the path free.
    fs::remove(dir_ / "Schema.ini");
  }
  // Afterwards profile is unchanged, nothing was made through the dangling link, and no
  // ".Schema.ini." temporary is left in the folder.
  std::ifstream in(dir_ / "profile");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "# a start-up file\n");
  EXPECT_FALSE(fs::exists(dir_ / "created"));
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_NE(entry.path().filename().string().rfind(".Schema.ini.", 0), 0u) << "a temporary was left";
}

// A header's names are data: whatever they hold, each stays one value of its own Col entry and
// can start no new line, section or key.
TEST_F(SchemaIniTest, HeaderNamesCannotStartANewLineSectionOrKey) {
  // The header holds a vertical tab, a newline, '\r' with "[x]" and "f=1", a shell expression, and
  // U+0085 as bytes C2 85. The data row makes all five columns long.
  write("events.csv", "\"a\vb\",\"c\nd\",\"e\r[x]\r\nf=1\",$(touch${IFS}/tmp/x),\"g\xc2\x85h\"\n1,2,3,4,5\n");
  CsvConnString c = connection(true);
  EXPECT_TRUE(c.updateSchemaIni(L"events.csv", false));
  std::ifstream in(dir_ / "Schema.ini");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Each line break or control character becomes one space, and "\r\n" also becomes one. Every
  // name stays quoted inside its own Col entry.
  EXPECT_EQ(lines, (std::vector<std::string>{"[events.csv]", "ColNameHeader=True", "MaxScanRows=100", "Format=CSVDelimited",
                                             "DecimalSymbol=.", "Col1=\"a b\" long", "Col2=\"c d\" long",
                                             "Col3=\"e [x] f=1\" long", "Col4=\"$(touch${IFS}/tmp/x)\" long",
                                             "Col5=\"g h\" long"}));
  // The list check compares the file against the names as they were written, so the cleaned names
  // count as matching.
  EXPECT_FALSE(c.updateSchemaIni(L"events.csv", false)) << "the list written matches the file";
}

// Choosing a CSV file on the data-source page writes its section, checks a stored column list
// against the file and lists the columns, on the thread of the page: all of it reads the head
// of the file, whatever its size.
TEST_F(SchemaIniTest, ASectionAndTheColumnsOfALargeFileComeFromItsHead) {
  std::string text = "src,port,at\n";
  // 100000 rows make the file over 2 MiB.
  for (int i = 0; i < 100000; ++i) text += "10.0.0." + std::to_string(i % 250) + "," + std::to_string(i) + ",1/5/2004\n";
  write("big.csv", text);
  // Counts the bytes read from big.csv. The total over both updates and the field listing must
  // stay under 512 KiB.
  const testing::CountedDataReads reads((dir_ / "big.csv").string());
  CsvConnString c = connection(true);
  EXPECT_TRUE(c.updateSchemaIni(L"big.csv", false));
  EXPECT_EQ(entry(L"big.csv", L"Col2"), L"port long");
  // The second call compares the stored list with the file's header without writing anything.
  EXPECT_FALSE(c.updateSchemaIni(L"big.csv", false));  // the stored list is checked against the file
  FieldDescriptors fields;
  // The table is named with '#' for '.', and the three header names come back in order.
  getStoredLogFields(c, L"big#csv", 0, {}, nullptr, fields);
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[2].name, L"at");
  EXPECT_LT(reads.bytes(), std::uint64_t{512} * 1024);
  EXPECT_GT(fs::file_size(dir_ / "big.csv"), std::uint64_t{2} << 20);
}

}  // namespace
}  // namespace orvane
