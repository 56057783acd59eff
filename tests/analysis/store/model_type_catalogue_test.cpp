/*
 * Tests ModelTypeCatalogue over the built-in folder and a given folder, finding the models and
 * settings folders from a registry value with a fallback, and MailConfig's ini file. Every path is
 * under the fixture's root, which is where the fallbacks are expected.
 */
#include "analysis/store/model_type_catalogue.h"

#include <gtest/gtest.h>

#include "analysis/store/family_settings.h"
#include "analysis/store/settings_paths.h"
#include "platform/registry/registry.h"
#include "store_folder_fixture.h"

namespace orvane {
namespace {

using store_testing::StoreFolderFixture;
using CatalogueFixture = StoreFolderFixture;

TEST_F(CatalogueFixture, TheBuiltInTypesAreListedWithTheirPortListsBeside) {
  const ModelTypeCatalogue catalogue;
  EXPECT_TRUE(catalogue.problems().empty());
  // There are at least three built-in types, each with a name prefix and one of them the custom
  // type, and the port-list CSV files sit in the same folder.
  ASSERT_GE(catalogue.size(), 3u);
  bool custom = false;
  for (const ModelTypeDescriptor& type : catalogue) {
    EXPECT_FALSE(type.namePrefix.empty()) << type.typeName;
    custom |= type.typeName == kCustomModelTypeName;
  }
  EXPECT_TRUE(custom);
  for (const wchar_t* file : {L"existingLaddrIP.csv", L"knownSevicePorts.csv", L"publicSevicePorts.csv"})
    EXPECT_TRUE(store_testing::fs::exists(store_testing::fs::path(getBuiltinModelTypesFolder()) / file)) << file;
}

// Files are read in name order, so a.xml comes before b.xml even though both use typeName T1, and
// both entries are kept. The missing namePrefix, the .. in a type name and the malformed file
// count as the three problems; the .txt file is ignored and is not a problem.
TEST_F(CatalogueFixture, TypeFilesAreReadInNameOrderAndBadOnesSkipped) {
  const auto folder = root / "types";
  writeFile(folder / "b.xml", "<T typeName=\"T1\" description=\"D\" namePrefix=\"\"/>");
  writeFile(folder / "a.xml", "<T typeName=\"T1\" description=\"D2\" namePrefix=\"P\"/>");
  writeFile(folder / "c.xml", "<T typeName=\"T3\" description=\"no prefix\"/>");
  writeFile(folder / "d.xml", "<T typeName=\"../up\" description=\"\" namePrefix=\"\"/>");
  writeFile(folder / "e.xml", "<T");
  writeFile(folder / "f.txt", "not a type");
  const ModelTypeCatalogue catalogue(folder.wstring());
  ASSERT_EQ(catalogue.size(), 2u);
  EXPECT_EQ(catalogue[0].description, L"D2");
  EXPECT_EQ(catalogue[0].filePath, (folder / "a.xml").wstring());
  EXPECT_EQ(catalogue[0].namePrefix, L"P");
  EXPECT_EQ(catalogue[1].typeName, L"T1");
  EXPECT_EQ(catalogue[1].namePrefix, L"");
  EXPECT_EQ(catalogue.problems().size(), 3u);
  // A folder that does not exist gives an empty catalogue.
  EXPECT_TRUE(ModelTypeCatalogue((root / "nowhere").wstring()).empty());
}

TEST_F(CatalogueFixture, TheModelsFolderComesFromTheRegistryUnlessItIsUnusable) {
  const std::wstring fallback = (root / "data" / "orvane" / "Models").wstring();
  // With no registry value set, the fallback folder is used.
  EXPECT_EQ(getModelsFolder(), fallback);
  const RegistryKey key = Registry().root(RootKey::CurrentUser).createKey(L"Software\\Tarrowind, Inc.\\Orvane");
  struct Case {
    std::wstring value;
    std::wstring expected;
  };
  // A usable value is returned verbatim, so $HOME is not expanded. An empty value and one 520
  // characters long both fall back.
  const Case cases[] = {{L"/srv/models/", L"/srv/models/"},
                        {L"$HOME/models", L"$HOME/models"},
                        {L"", fallback},
                        {std::wstring(520, L'm'), fallback}};
  for (const Case& c : cases) {
    key.setString(L"ModelsFolder", c.value);
    EXPECT_EQ(getModelsFolder(), c.expected) << c.value.size();
  }
  // A DWORD stored under the same name is not used, and the fallback is returned.
  key.setDword(L"ModelsFolder", 5);
  EXPECT_EQ(getModelsFolder(), fallback);
  EXPECT_EQ(getSettingsFolder(), (root / "config" / "orvane").wstring());
}

TEST_F(CatalogueFixture, MailSettingsLiveInThePerUserFolder) {
  MailConfig mail;
  // With no ini file, loading leaves the fields empty.
  mail.loadFromIni();
  EXPECT_TRUE(mail.MailTo.empty());
  mail = MailConfig{L"to@x", L"from@x", L"smtp.x"};
  ASSERT_TRUE(mail.saveToIni());
  const std::string text = readFile(root / "config" / "orvane" / "mailsettings.ini");
  // The keys are written in the order MailFrom, MailTo, MailSmtp.
  EXPECT_EQ(text, "[MailConfig]\nMailFrom=from@x\nMailTo=to@x\nMailSmtp=smtp.x\n");
  writeFile(root / "config" / "orvane" / "mailsettings.ini",
            "[MailConfig]\nMailTo=" + std::string(3000, 'a') + "\n");
  MailConfig longOne;
  longOne.loadFromIni();
  // A 3000-character value reads back cut to 2047 characters.
  EXPECT_EQ(longOne.MailTo.size(), 2047u);
  EXPECT_TRUE(longOne.MailFrom.empty());

  ::setenv("XDG_CONFIG_HOME", (root / "types" / "Net1.xml" / "below-a-file").c_str(), 1);
  // XDG_CONFIG_HOME now names a path below Net1.xml, which is written here as a plain file. The
  // settings folder therefore cannot be created, and saveToIni returns false.
  writeFile(root / "types" / "Net1.xml", "");
  EXPECT_FALSE(mail.saveToIni());
}

}  // namespace
}  // namespace orvane
