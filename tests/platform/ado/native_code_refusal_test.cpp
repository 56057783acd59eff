// Connection strings and statements come from data (family files, reports, schemas): none of
// them may make the program load a library. A planted library marks its loading in a file; every
// refused string must leave no mark, and must be refused before anything is loaded.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/ado/catalog.h"
#include "platform/ado/connection.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "tests/platform/ado/ado_test_support.h"

namespace orvane::ado {
namespace {

namespace fs = std::filesystem;

class NativeCodeRefusal : public testing::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    fs::copy_file(ORVANE_PLANTED_LIBRARY, dir_ / "libplanted.so");
    ::setenv("ORVANE_PLANTED_MARKER", (dir_ / "marker").c_str(), 1);
    Catalog::create(jet("events.db"));
  }
  void TearDown() override {
    ::unsetenv("ORVANE_PLANTED_MARKER");
    TempFolder::TearDown();
  }
  std::wstring library() const { return path("libplanted.so"); }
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

TEST_F(NativeCodeRefusal, StringsNamingLibrariesOrLoadingExtensionsAreRefusedBeforeAnythingLoads) {
  write("planted.dsn", "[ODBC]\nDRIVER=" + toUtf8(library()) + "\n");
  const struct {
    std::wstring text;
    std::wstring phrase;
  } cases[] = {
      {L"DRIVER={" + library() + L"};Database=" + path("events.db"), L"never a library file"},
      {L"DRIVER=" + library() + L";Database=" + path("events.db"), L"never a library file"},
      {L"Provider=MSDASQL;Driver={" + library() + L"}", L"never a library file"},
      {L"DRIVER={No Such Driver 9};Database=" + path("events.db"), L"is not installed"},
      {L"DRIVER={SQLite3};Database=" + path("events.db") + L";LoadExt=" + library(), L"'LoadExt'"},
      {L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path("events.db") + L";LoadExt=" + library(), L"'LoadExt'"},
      {L"FILEDSN=" + path("planted.dsn"), L"'FILEDSN'"},
      {L"DSN=anything;SAVEFILE=" + path("saved.dsn"), L"'SAVEFILE'"},
      {L"DRIVER={MariaDB Unicode};SERVER=127.0.0.1;PLUGIN_DIR=" + folder(), L"'PLUGIN_DIR'"},
      // Hidden in quoted and braced values, where a driver that splits at every ';' finds it.
      {L"DRIVER={SQLite3};Database=" + path("events.db") + L";Timeout=\"1;LoadExt=" + library() + L";\"", L"'LoadExt'"},
      {L"DRIVER={SQLite3};Database=" + path("events.db") + L";Timeout='1;LoadExt=" + library() + L"'", L"'LoadExt'"},
      {L"DRIVER={SQLite3};Database=" + path("events.db") + L";Timeout={1;LoadExt=" + library() + L";}", L"'LoadExt'"},
      {L"DRIVER={SQLite3};Database=" + path("events.db") + L";Timeout={LoadExt=" + library() + L"}", L"'LoadExt'"},
      {L"Provider=MSDASQL;Extended Properties=\"DSN=x;FILEDSN=" + path("planted.dsn") + L"\"", L"'FILEDSN'"},
      {L"Provider=MSDASQL;Extended Properties=\"DRIVER=" + library() + L"\"", L"'DRIVER'"},
      {L"DRIVER={SQLite3};Database=" + path("events.db") + L";Timeout={1;DRIVER=" + library() + L"}", L"'DRIVER'"},
      // Without a refused key, a value the SQLite driver would split is refused all the same.
      {L"DRIVER={SQLite3};Database=" + path("events.db") + L";Timeout=\"1;StepAPI=1\"", L"'Timeout' holds ';'"},
      {L"DRIVER={SQLite3};Database=\"" + path("events.db") + L"{x}\"", L"'Database' holds ';'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    const std::wstring failure = openingFailure(c.text);
    EXPECT_NE(failure.find(c.phrase), std::wstring::npos) << toUtf8(failure);
    EXPECT_FALSE(marked());
  }
  EXPECT_FALSE(fs::exists(dir_ / "saved.dsn"));
}

TEST_F(NativeCodeRefusal, SqlCannotLoadAnExtension) {
  auto connection = makeCom<Connection>();
  connection->open(jet("events.db"));
  EXPECT_THROW(connection->execute(L"select load_extension('" + library() + L"')"), ComError);
  EXPECT_FALSE(marked());
}

TEST_F(NativeCodeRefusal, InstalledDriversAreNamedIgnoringCase) {
  const std::wstring failure = openingFailure(L"DRIVER={sqlite3};Database=" + path("events.db"));
  if (failure.find(L"is not installed") != std::wstring::npos) GTEST_SKIP() << "the SQLite ODBC driver is not installed";
  EXPECT_EQ(failure, L"");
}

}  // namespace
}  // namespace orvane::ado
