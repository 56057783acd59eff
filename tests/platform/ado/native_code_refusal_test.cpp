// Connection strings and statements come from data (family files, reports, schemas): none of
// them may make the program load a library or write a file outside its folder. A planted
// library marks its loading in a file; every refused string must leave no mark, be refused
// before anything is loaded, and leave the outside folder empty.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ado/catalog.h"
#include "platform/ado/connection.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "tests/fixtures/native/hostile_connection_strings.h"
#include "tests/platform/ado/ado_test_support.h"

namespace orvane::ado {
namespace {

namespace fs = std::filesystem;

class NativeCodeRefusal : public testing::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    fs::copy_file(ORVANE_PLANTED_LIBRARY, dir_ / "libplanted.so");
    fs::create_directories(dir_ / "outside");
    ::setenv("ORVANE_PLANTED_MARKER", (dir_ / "marker").c_str(), 1);
    Catalog::create(jet("events.db"));
    writePlantedDsn(targets());
  }
  void TearDown() override {
    ::unsetenv("ORVANE_PLANTED_MARKER");
    TempFolder::TearDown();
  }
  std::wstring library() const { return path("libplanted.so"); }
  orvane::testing::HostileTargets targets() const {
    return {library(), path("events.db"), path("outside"), path("planted.dsn")};
  }
  bool marked() const { return fs::exists(dir_ / "marker"); }

  // The description of the failure of opening text, "" when it opened.
  static std::wstring openingFailure(const std::wstring& text) {
    try {
      makeCom<Connection>()->open(text);
    } catch (const ComError& e) {
      return e.description();
    }
    return {};
  }
};

TEST_F(NativeCodeRefusal, ThePlantedLibraryMarksItsLoading) {
  void* handle = ::dlopen(toUtf8(library()).c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << ::dlerror();
  EXPECT_TRUE(marked());
  ::dlclose(handle);
}

TEST_F(NativeCodeRefusal, NoFormOfConnectionStringLoadsALibraryOrWritesOutsideItsFolder) {
  for (const orvane::testing::HostileForm& form : orvane::testing::hostileConnectionStrings(targets())) {
    SCOPED_TRACE(::testing::PrintToString(toUtf8(form.text)));
    const std::wstring failure = openingFailure(form.text);
    EXPECT_NE(failure, L"") << "opened";
    EXPECT_NE(failure.find(form.phrase), std::wstring::npos) << toUtf8(failure);
    EXPECT_FALSE(marked());
  }
  EXPECT_EQ(orvane::testing::filesIn(path("outside")), std::vector<std::string>{});
}

// Every SQLite connection, the one of a database file and the work area of a text folder, keeps
// statements to its own database.
TEST_F(NativeCodeRefusal, StatementsLoadNoLibraryAndWriteNoOtherFile) {
  write("events.csv", "host,n\na,1\n");
  for (const std::wstring& connection : {jet("events.db"), L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder() +
                                                               L";Extended Properties=\"text;HDR=Yes\""}) {
    auto c = makeCom<Connection>();
    c->open(connection);
    for (const std::wstring& statement : orvane::testing::hostileStatements(targets())) {
      SCOPED_TRACE(toUtf8(connection + L" | " + statement));
      EXPECT_THROW(c->execute(statement), ComError);
      EXPECT_FALSE(marked());
    }
  }
  EXPECT_EQ(orvane::testing::filesIn(path("outside")), std::vector<std::string>{});

  auto c = makeCom<Connection>();
  c->open(jet("events.db"));
  try {
    c->execute(L"select load_extension('" + library() + L"')");
    FAIL() << "ran";
  } catch (const ComError& e) {
    EXPECT_NE(e.description().find(L"The statement is refused"), std::wstring::npos) << toUtf8(e.description());
  }
  // What stays inside the database still runs: a private temporary database, VACUUM, pragmas.
  c->execute(L"ATTACH ':memory:' AS scratch");
  c->execute(L"ATTACH '' AS scratch2");
  c->execute(L"VACUUM");
  c->execute(L"PRAGMA synchronous = OFF");
  EXPECT_EQ(orvane::testing::filesIn(path("outside")), std::vector<std::string>{});
}

}  // namespace
}  // namespace orvane::ado
