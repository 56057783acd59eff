// The built-in analysis components reach the models folder without ever replacing a user's
// copy, and the built-in firewall type's families find them there with their port lists.
#include "analysis/store/builtin_schemas.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "analysis/store/file_system_model_tree.h"
#include "analysis/store/model_type_catalogue.h"
#include "analysis/store/settings_paths.h"
#include "analysis/store/xml_serializer.h"
#include "platform/win32/live_work_lock.h"
#include "store_folder_fixture.h"

namespace orvane {
namespace {

using store_testing::StoreFolderFixture;
using BuiltinSchemas = StoreFolderFixture;
namespace fs = store_testing::fs;

const char* const kComponents[] = {"fw1-scan.wsc", "fw2-aggregate.wsc", "fw3-periodic.wsc"};

fs::path builtinScripts() { return fs::path(getBuiltinModelTypesFolder()) / "Scripts"; }

TEST_F(BuiltinSchemas, AMissingComponentIsInstalledAndAChangedOneIsKept) {
  const fs::path models = root / "data" / "orvane" / "Models";
  // A component a crash cut while being installed by a process long gone.
  writeFile(models / ".fw3-periodic.wsc.999999999.install", "<compo");
  EXPECT_TRUE(installBuiltinSchemas(getBuiltinModelTypesFolder(), models.wstring()).empty());
  for (const char* component : kComponents)
    EXPECT_EQ(readFile(models / component), readFile(builtinScripts() / component)) << component;
  EXPECT_FALSE(fs::exists(models / ".fw3-periodic.wsc.999999999.install"));

  // The user's own version of one, and a link in place of another, stay; a deleted one comes back.
  writeFile(models / "fw1-scan.wsc", "<component><!-- mine --></component>");
  fs::remove(models / "fw2-aggregate.wsc");
  fs::create_symlink(root / "elsewhere.wsc", models / "fw2-aggregate.wsc");
  fs::remove(models / "fw3-periodic.wsc");
  EXPECT_TRUE(installBuiltinSchemas(getBuiltinModelTypesFolder(), models.wstring()).empty());
  EXPECT_EQ(readFile(models / "fw1-scan.wsc"), "<component><!-- mine --></component>");
  EXPECT_TRUE(fs::is_symlink(models / "fw2-aggregate.wsc"));
  EXPECT_EQ(readFile(models / "fw3-periodic.wsc"), readFile(builtinScripts() / "fw3-periodic.wsc"));
  for (const auto& entry : fs::directory_iterator(models))
    EXPECT_EQ(entry.path().filename().string().find(".install"), std::string::npos) << entry.path();
}

// What cut installs left goes by the rule of every file of work in progress: whatever process
// has the id an older version put in a name now, a file nobody holds is a leftover, and one an
// install still holds stays.
TEST_F(BuiltinSchemas, CutInstallsGoWhateverProcessHasTheirIdNowAndLiveOnesStay) {
  const fs::path models = root / "data" / "orvane" / "Models";
  const struct {
    std::string name;
    bool held;
  } cases[] = {
      {".fw1-scan.wsc.1.install", false},  // the id of the system's first process, alive
      {".fw2-aggregate.wsc." + std::to_string(::getpid()) + ".install", false},
      {".fw3-periodic.wsc.Ab12Cd", false},
      {".fw3-periodic.wsc.Ab12Cd.owner", false},  // its maker died before it held its file
      {".fw2-aggregate.wsc.Cd34Ef", true},        // an install going on now
  };
  std::vector<HeldFile> installing;
  for (const auto& c : cases) {
    writeFile(models / c.name, "<compo");
    if (!c.held) continue;
    installing.emplace_back(::open((models / c.name).c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_EQ(::flock(installing.back().descriptor(), LOCK_EX), 0);
  }
  EXPECT_TRUE(installBuiltinSchemas(getBuiltinModelTypesFolder(), models.wstring()).empty());
  for (const auto& c : cases) EXPECT_EQ(fs::exists(models / c.name), c.held) << c.name;
  for (const char* component : kComponents)
    EXPECT_EQ(readFile(models / component), readFile(builtinScripts() / component)) << component;
}

TEST_F(BuiltinSchemas, AModelsFolderThatCannotTakeThemIsReportedComponentByComponent) {
  writeFile(root / "afile", "x");
  EXPECT_EQ(installBuiltinSchemas(getBuiltinModelTypesFolder(), (root / "afile").wstring()).size(), 1u);
  const fs::path models = root / "readonly";
  fs::create_directories(models);
  EXPECT_TRUE(installBuiltinSchemas((root / "no-types").wstring(), models.wstring()).empty());

  writeFile(models / "fw1-scan.wsc", "mine");
  ::chmod(models.c_str(), 0500);
  if (::access(models.c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights that ignore the mode";
  const auto problems = installBuiltinSchemas(getBuiltinModelTypesFolder(), models.wstring());
  ::chmod(models.c_str(), 0700);
  ASSERT_EQ(problems.size(), 2u) << "the one there already is no problem";
  EXPECT_NE(problems[0].find(L"fw2-aggregate.wsc: The analysis component cannot be installed"), std::wstring::npos);
}

TEST_F(BuiltinSchemas, AFirewallFamilyStartsWithItsThreeSchemasUsedAndTheListsBesideIt) {
  const ModelTypeCatalogue catalogue;
  const ModelTypeDescriptor* firewall = nullptr;
  bool database = false;
  for (const ModelTypeDescriptor& type : catalogue) {
    if (type.typeName == L"Firewall Traffic") firewall = &type;
    database |= type.typeName == L"Database Events";
  }
  ASSERT_NE(firewall, nullptr);
  EXPECT_TRUE(database);

  const std::wstring models = getModelsFolder();
  ASSERT_TRUE(installBuiltinSchemas(getBuiltinModelTypesFolder(), models).empty());
  FileSystemSimpleModelTree tree(models + L"/Firewall Traffic");
  auto family = tree.createModelFromFile(L"Firewall1", firewall->filePath);
  const fs::path folder = fs::path(models) / "Firewall Traffic" / "Firewall1";

  CustomSchemaMap schemas;
  family->second->configuration().document()->loadCustomSchemas(models, schemas);
  std::vector<std::wstring> scripts;
  for (const auto& [moniker, properties] : schemas) scripts.push_back(moniker);
  ASSERT_EQ(scripts, (std::vector<std::wstring>{L"script:" + models + L"/fw1-scan.wsc",
                                                L"script:" + models + L"/fw2-aggregate.wsc",
                                                L"script:" + models + L"/fw3-periodic.wsc"}));
  auto value = [&](std::size_t entry, const wchar_t* name) {
    for (const auto& [key, v] : std::next(schemas.begin(), static_cast<std::ptrdiff_t>(entry))->second)
      if (key == name) return v;
    return Variant();
  };
  for (const char* list : {"knownSevicePorts.csv", "existingLaddrIP.csv", "publicSevicePorts.csv"})
    EXPECT_EQ(readFile(folder / list), readFile(fs::path(getBuiltinModelTypesFolder()) / list)) << list;
  EXPECT_EQ(value(0, L"knownServicePorts"), Variant((folder / "knownSevicePorts.csv").wstring()));
  EXPECT_EQ(value(0, L"existingLaddrIP"), Variant((folder / "existingLaddrIP.csv").wstring()));
  EXPECT_EQ(value(0, L"publicSevicePorts"), Variant((folder / "publicSevicePorts.csv").wstring()));
  EXPECT_EQ(value(1, L"knownServicePorts"), value(0, L"knownServicePorts"));
  for (std::size_t entry = 0; entry < 3; ++entry) EXPECT_EQ(value(entry, L"impl__isUsed"), Variant(std::int16_t{-1}));
  EXPECT_EQ(value(2, L"maxInterval"), Variant(1200));

  // The lists are in the list editor's format: a header line, then one value a line.
  const std::string known = readFile(folder / "knownSevicePorts.csv");
  EXPECT_EQ(known.substr(0, 6), "Port\r\n");
  EXPECT_NE(known.find("\r\n443\r\n"), std::string::npos);
  EXPECT_EQ(known.find(','), std::string::npos);
  std::vector<std::wstring> defaults;
  family->second->configuration().loadDefaultKnownPorts(defaults);
  EXPECT_EQ(defaults.size(), static_cast<std::size_t>(std::count(known.begin(), known.end(), '\n')));
}

}  // namespace
}  // namespace orvane
