// A script component is code the user installed, but the strings it hands on may come from data
// (a family's settings, a list file's path): whatever connection string a component opens and
// whatever statement it runs through the ADODB objects, no library is loaded and no file appears
// outside the folders the strings may name.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/ado/catalog.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/safe_array.h"
#include "platform/script/script_component.h"
#include "tests/automation/in_process_classes.h"
#include "tests/automation/inline_component.h"
#include "tests/fixtures/native/hostile_connection_strings.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Opens each string as a connection and as a recordset's source, then runs each statement on
// the database; one line per attempt, the error's description or "opened" / "ran".
const char* const kOpener = R"(
function run(forms, database, statements) {
  var lines = [];
  var texts = new VBArray(forms).toArray();
  for (var i = 0; i < texts.length; i++) {
    try {
      var connection = new ActiveXObject("ADODB.Connection");
      connection.Open(texts[i]);
      connection.Close();
      lines.push("opened");
    } catch (e) {
      lines.push(e.description);
    }
    try {
      var rs = new ActiveXObject("ADODB.Recordset");
      rs.Open("select 1", texts[i]);
      lines.push("opened");
    } catch (e) {
      lines.push(e.description);
    }
  }
  var sql = new VBArray(statements).toArray();
  var db = new ActiveXObject("ADODB.Connection");
  db.Open(database);
  for (var j = 0; j < sql.length; j++) {
    try {
      db.Execute(sql[j]);
      lines.push("ran");
    } catch (e) {
      lines.push(e.description);
    }
  }
  return lines.join("\u001e");
})";

// Wraps the strings in a one-dimensional SafeArray of VT_VARIANT elements, each holding one
// string, so the script's new VBArray(...).toArray() turns it into a JavaScript array; an empty
// vector gives a zero-length array and so an empty loop in the script.
Variant listOf(const std::vector<std::wstring>& texts) {
  SafeArray array = SafeArray::vector(static_cast<std::int64_t>(texts.size()), VT_VARIANT);
  for (std::size_t i = 0; i < texts.size(); ++i) array.data()[i] = Variant(texts[i]);
  return Variant::fromArray(std::move(array));
}

// Lays out a scratch folder where only "models" is an allowed root, while the database, the
// planted library, the DSN file and the "outside" folder all sit one level above it, so every
// hostile target lies outside what the strings may name.
class ScriptConnectionRefusal : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_.path() / "models");
    fs::create_directories(folder_.path() / "outside");
    // The library copy is what hostile strings try to load; the marker path is handed to it
    // through the environment, and the marker's absence at the end is the test's evidence that it
    // never ran.
    fs::copy_file(ORVANE_PLANTED_LIBRARY, folder_.path() / "libplanted.so");
    ::setenv("ORVANE_PLANTED_MARKER", (folder_.path() / "marker").c_str(), 1);
    // Only the models folder is allowed, which is also where the component itself is bound.
    context_.allowedRoots = {fromUtf8((folder_.path() / "models").string())};
    // Brace-initialised in the member order of HostileTargets; targets_.database and
    // targets_.outside are read below, so this order must follow that struct's fields.
    targets_ = {folder_.wide("libplanted.so"), folder_.wide("events.db"), folder_.wide("outside"),
                folder_.wide("planted.dsn")};
    // The database must exist before the call: the script's db.Open runs outside any try, so a
    // failure there would end the whole call instead of yielding a line.
    ado::Catalog::create(L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + targets_.database);
    testing::writePlantedDsn(targets_);
  }
  // Unset so the marker path does not reach later tests in the same process.
  void TearDown() override { ::unsetenv("ORVANE_PLANTED_MARKER"); }

  testing::ScratchFolder folder_;
  // Declared after folder_, so the in-process classes are unregistered before the scratch folder
  // goes away.
  std::vector<std::unique_ptr<ClassObjectRegistration>> classes_ = testing::registerAutomationClassesInProcess();
  ScriptHostContext context_;
  testing::HostileTargets targets_;
};

TEST_F(ScriptConnectionRefusal, NoStringAComponentOpensOrRunsLoadsALibraryOrWritesOutside) {
  const std::vector<testing::HostileForm> forms = testing::hostileConnectionStrings(targets_);
  std::vector<std::wstring> texts;
  for (const auto& form : forms) texts.push_back(form.text);
  const std::vector<std::wstring> statements = testing::hostileStatements(targets_);
  // The component lives inside the allowed root, so refusals come from the strings it opens, not
  // from where it was loaded.
  ComPtr<ScriptComponent> component = testing::bindInlineComponent(folder_.path() / "models", "opener", kOpener, context_);
  const std::wstring answer =
      toText(callMethod(*component, L"run",
                        {listOf(texts), Variant(L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + targets_.database),
                         listOf(statements)}));
  std::vector<std::wstring> lines;
  for (std::size_t start = 0, end;; start = end + 1) {
    end = answer.find(L'\u001e', start);
    lines.push_back(answer.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
    if (end == std::wstring::npos) break;
  }
  // Two lines per form (the connection, then the recordset) followed by one per statement; ASSERT
  // stops here so the indexing below never runs past the end.
  ASSERT_EQ(lines.size(), forms.size() * 2 + statements.size()) << toUtf8(answer);
  for (std::size_t i = 0; i < forms.size(); ++i)
    for (const std::wstring& line : {lines[2 * i], lines[2 * i + 1]}) {
      SCOPED_TRACE(::testing::PrintToString(toUtf8(forms[i].text)));
      EXPECT_NE(line, L"opened");
      EXPECT_NE(line.find(forms[i].phrase), std::wstring::npos) << toUtf8(line);
    }
  for (std::size_t i = 0; i < statements.size(); ++i) {
    SCOPED_TRACE(toUtf8(statements[i]));
    // Statement lines begin after the 2 * forms.size() form lines.
    EXPECT_NE(lines[2 * forms.size() + i].find(L"The statement is refused"), std::wstring::npos)
        << toUtf8(lines[2 * forms.size() + i]);
  }
  EXPECT_FALSE(fs::exists(folder_.path() / "marker")) << "the planted library was loaded";
  // Nothing may have been written into the outside folder by any connection or statement.
  EXPECT_EQ(testing::filesIn(targets_.outside), std::vector<std::string>{});
}

}  // namespace
}  // namespace orvane
