// A family file is data: someone else may have written it. Whatever its data source and the
// settings of its analysis components hold (control characters written as XML character
// references among it), a fresh model tree that reads it and "Create Baseline" that trains it
// load no library and write no file outside the folders it may name.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>

#include "analysis/store/builtin_schemas.h"
#include "analysis/store/file_system_model_tree.h"
#include "analysis/store/settings_paths.h"
#include "console/runs/run_strings.h"
#include "platform/ado/catalog.h"
#include "tests/console/runs/baseline_fixture.h"
#include "tests/fixtures/native/hostile_connection_strings.h"

namespace orvane {
namespace {

using testing::RecordingNotificator;

// text as XML character data, every markup and control character a character reference.
std::string xmlText(const std::wstring& text) {
  std::string out;
  for (const char c : toUtf8(text)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'')
      out += "&#" + std::to_string(byte) + ";";
    else
      out += c;
  }
  return out;
}

class HostileFamilyFile : public testing::BaselineFamily {
 protected:
  void SetUp() override {
    fs::create_directories(root / "outside");
    fs::copy_file(ORVANE_PLANTED_LIBRARY, root / "libplanted.so");
    ::setenv("ORVANE_PLANTED_MARKER", (root / "marker").c_str(), 1);
    ado::Catalog::create(L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + targets().database);
    testing::writePlantedDsn(targets());
  }
  void TearDown() override { ::unsetenv("ORVANE_PLANTED_MARKER"); }

  testing::HostileTargets targets() const {
    return {fromUtf8((root / "libplanted.so").string()), fromUtf8((root / "events.db").string()),
            fromUtf8((root / "outside").string()), fromUtf8((root / "planted.dsn").string())};
  }
  // The family's type folder, in the models folder as the console keeps it (the components take
  // model folders there only).
  fs::path familyFolder() const { return fs::path(toUtf8(getModelsFolder())) / "Net Traffic"; }
  std::unique_ptr<FileSystemModelFamily> openFamily() { return testing::openNet1Family(familyFolder(), root / "data"); }
  std::string familyText() const { return readFile(familyFolder() / "Net1.xml"); }
  void writeFamily(const std::string& text) const { writeFile(familyFolder() / "Net1.xml", text); }

  // The family as a fresh model tree finds it, trained as "Create Baseline" trains it.
  RecordingNotificator trainFromFile() {
    FileSystemSimpleModelTree tree(fromUtf8(familyFolder().string()));
    const auto found = tree.find(L"Net1");
    RecordingNotificator notificator;
    if (found == tree.end()) {
      ADD_FAILURE() << "no family Net1";
      return notificator;
    }
    runBaselineWorker(runOf(*found->second, notificator));
    return notificator;
  }

  void expectNothingLoadedOrWritten() {
    EXPECT_FALSE(fs::exists(root / "marker")) << "the planted library was loaded";
    EXPECT_EQ(testing::filesIn(targets().outside), std::vector<std::string>{});
  }
};

std::wstring joined(const std::vector<std::wstring>& lines) {
  std::wstring text;
  for (const std::wstring& line : lines) text += line + L"\n";
  return text;
}

// Every form in every text the data source of each provider type keeps (the servers name a
// closed local port: the connections that get so far fail at once, without the network).
TEST_F(HostileFamilyFile, ItsDataSourceReachesNoLibraryAndWritesNothingOutside) {
  writeSource(30);
  openFamily();
  const std::string sourceEntry = "<DataSource purpose=\"";
  for (const testing::HostileForm& form : testing::hostileConnectionStrings(targets())) {
    const std::string f = xmlText(form.text);
    for (const std::string& attributes :
         {"providerType=\"0\" useIntegratedSequrity=\"False\" server=\"127.0.0.1,1\" login=\"" + f + "\" password=\"" + f + "\" initialCatalog=\"" + f + "\"",
          "providerType=\"1\" login=\"\" filePath=\"" + f + "\"",
          "providerType=\"2\" server=\"" + f + "\" login=\"" + f + "\" password=\"" + f + "\"",
          "providerType=\"3\" folder=\"" + f + "\" hasHeaders=\"True\"",
          "providerType=\"4\" server=\"127.0.0.1:1\" database=\"" + f + "\" login=\"" + f + "\" password=\"" + f + "\"",
          "providerType=\"9\" folder=\"" + f + "\" hasHeaders=\"False\""}) {
      SCOPED_TRACE(::testing::PrintToString(toUtf8(form.text)) + " " + attributes.substr(0, 14));
      std::string text = familyText();
      const std::size_t at = text.find(sourceEntry);
      ASSERT_NE(at, std::string::npos);
      const std::size_t end = text.find("/>", at);
      const std::string purpose = text.substr(at + sourceEntry.size(), text.find('"', at + sourceEntry.size()) -
                                                                            at - sourceEntry.size());
      text.replace(at, end + 2 - at,
                   sourceEntry + purpose + "\" variety=\"1\" " + attributes + " tableOrView=\"events#csv\"/>");
      writeFamily(text);
      const RecordingNotificator run = trainFromFile();
      EXPECT_TRUE(results.empty() || !results.front().successful) << toUtf8(joined(run.lines));
      results.clear();
      expectNothingLoadedOrWritten();
    }
  }
}

// The list settings of the three components, and the fault's own form of the aggregation's:
// a vertical tab before a driver key in the known service ports list's folder, which loaded the
// library while the run still ended "Baseline Created". Each component reads its setting when it
// trains and fails with a clear line; the cluster is trained all the same.
TEST_F(HostileFamilyFile, ItsComponentSettingsReachNoLibraryAndWriteNothingOutside) {
  // The components make the automation objects by class id, as in the console.
  const int status = std::system((std::string(ORVANE_REGSVR_PROGRAM) + " " + ORVANE_AUTOMATION_MODULE + " >/dev/null 2>&1").c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(installBuiltinSchemas(getBuiltinModelTypesFolder(), getModelsFolder()), std::vector<std::wstring>{});
  writeSource(300);
  auto family = openFamily();
  const testing::HostileTargets t = targets();
  const std::wstring out = t.outside + L"/";
  // The scan's public ports, then the aggregation's known service ports, in each of two runs.
  const std::vector<std::wstring> folders = testing::hostileFolders(t);
  const std::wstring lists[] = {
      folders[4],                    // a quote that would end the folder's value
      folders[3],                    // the vertical tab before DRIVER that loaded the library
      out + L"x;Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + out + L"new.db;\nx=",
      out + L"x;Provider=MSDASQL;DRIVER={MySQL ODBC 3.51 Driver};SERVER=127.0.0.1;PORT=1;\tSAVEFILE=" + out +
          L"saved.dsn;\fDRIVER=" + t.library,
  };
  // The periodic search takes a number or its default: a text is never written into its SQL.
  const std::wstring intervals[] = {L"1200;LoadExt=" + t.library, L"1200) or load_extension('" + t.library + L"'"};
  const wchar_t* const refusals[] = {L"control character U+000B", L"control character U+0009"};
  const std::wstring models = getModelsFolder();
  for (std::size_t round = 0; round < 2; ++round) {
    CustomSchemaMap schemas;
    const Variant used(std::int16_t{-1});
    schemas[L"script:" + models + L"/fw1-scan.wsc"] = {{L"impl__isUsed", used}, {L"publicSevicePorts", Variant(L"@1@")}};
    schemas[L"script:" + models + L"/fw2-aggregate.wsc"] = {{L"impl__isUsed", used}, {L"knownServicePorts", Variant(L"@2@")}};
    schemas[L"script:" + models + L"/fw3-periodic.wsc"] = {{L"impl__isUsed", used}, {L"maxInterval", Variant(L"@3@")}};
    family->configuration().document()->saveCustomSchemas(models, schemas);
    family->configuration().document()->commit();
    std::string text = familyText();
    for (const auto& [placeholder, value] :
         {std::pair{std::string("@1@"), lists[2 * round] + L"/ports.csv"},
          std::pair{std::string("@2@"), lists[2 * round + 1] + L"/ports.csv"},
          std::pair{std::string("@3@"), intervals[round]}})
      text.replace(text.find(placeholder), placeholder.size(), xmlText(value));
    writeFamily(text);

    const RecordingNotificator run = trainFromFile();
    SCOPED_TRACE(toUtf8(joined(run.lines)));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].successful) << toUtf8(results[0].details);
    results.clear();
    EXPECT_TRUE(std::any_of(run.lines.begin(), run.lines.end(), [&](const std::wstring& line) {
      return line.rfind(run_text::kSchemaFailed, 0) == 0 && line.find(refusals[round]) != std::wstring::npos;
    }));
    expectNothingLoadedOrWritten();
  }
}

// A text source outside the models folder whose Schema.ini is a link into another file: the
// family opens and trains on the file as it reads, and the link's target stays as it was.
TEST_F(HostileFamilyFile, ItsTextFolderOutsideTheModelsFolderIsOnlyRead) {
  writeSource(300);
  fs::remove(root / "data" / "Schema.ini");
  writeFile(root / "profile", "# a start-up file\n");
  fs::create_symlink(root / "profile", root / "data" / "Schema.ini");
  openFamily();
  const RecordingNotificator run = trainFromFile();
  ASSERT_EQ(results.size(), 1u) << toUtf8(joined(run.lines));
  EXPECT_TRUE(results[0].successful) << toUtf8(results[0].details);
  EXPECT_EQ(readFile(root / "profile"), "# a start-up file\n");
  EXPECT_TRUE(fs::is_symlink(root / "data" / "Schema.ini"));
}

// A component whose train() leaves a line in the run: any line of it shows that the file ran.
const char* const kRunningComponent =
    "<public><property name=\"yourFullPath\"/><property name=\"model\"/><property name=\"target\"/>"
    "<method name=\"train\"/></public>"
    "<script language=\"JScript\">function train() { return 'the data file ran as code'; }</script>";

bool anyLineSaysItRan(const RecordingNotificator& run) {
  return std::any_of(run.lines.begin(), run.lines.end(),
                     [](const std::wstring& line) { return line.find(L"ran as code") != std::wstring::npos; });
}

// A family names its analysis components by path. Data files of the folder are never bound as
// one, whatever they hold: neither the family file itself, its document made a component's with
// its own sections inside, nor another file of the folder that its family names.
TEST_F(HostileFamilyFile, NoDataFileItNamesRunsAsAComponent) {
  const int status = std::system((std::string(ORVANE_REGSVR_PROGRAM) + " " + ORVANE_AUTOMATION_MODULE + " >/dev/null 2>&1").c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  writeSource(30);
  openFamily();
  const std::string usual = familyText();
  ASSERT_EQ(usual.find("<CustomSchemas"), std::string::npos);
  const std::string naming = "<CustomSchemas><CustomSchema progId=\"Net Traffic/@\"/></CustomSchemas>";
  const auto named = [&](const std::string& file) {
    std::string entry = naming;
    return entry.replace(entry.find('@'), 1, file);
  };
  {
    SCOPED_TRACE("the family file is a component naming itself");
    std::string text = usual;
    const std::size_t open = text.find("<MiningModel");
    const std::size_t close = text.rfind("</MiningModel>");
    ASSERT_NE(close, std::string::npos);
    text.replace(close, std::string("</MiningModel>").size(), named("Net1.xml") + kRunningComponent + "</component>");
    text.replace(open, std::string("<MiningModel").size(), "<component");
    writeFamily(text);
    FileSystemSimpleModelTree tree(fromUtf8(familyFolder().string()));
    EXPECT_EQ(tree.find(L"Net1"), tree.end());
    const std::vector<DamagedFamily> damaged = tree.damagedFamilies();
    EXPECT_EQ(damaged.size(), 1u);
    for (const DamagedFamily& family : damaged) {
      EXPECT_EQ(family.name, L"Net1");
      EXPECT_NE(family.reason.find(L"<component>"), std::wstring::npos) << toUtf8(family.reason);
    }
  }
  for (const char* other : {"notes.xml", "Net1/knownSevicePorts.csv"}) {
    SCOPED_TRACE(std::string("the family names the data file ") + other);
    writeFile(familyFolder() / other, std::string("<component>") + kRunningComponent + "</component>");
    std::string text = usual;
    text.replace(text.rfind("</MiningModel>"), 0, named(other));
    writeFamily(text);
    const RecordingNotificator run = trainFromFile();
    EXPECT_FALSE(anyLineSaysItRan(run)) << toUtf8(joined(run.lines));
    results.clear();
  }
}

}  // namespace
}  // namespace orvane
