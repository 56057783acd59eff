/*
 * Tests that a model family's configuration saves and loads data sources, clusterizations,
 * training dates, classification settings, address lists, traffic, mail and port settings by
 * reading them back through the same config object. Each test starts from a family file Net1.xml
 * that holds only an empty MiningModel element, and many tests rewrite that file by hand to check
 * how edited or broken entries load. Passwords never go into the family file: they go to
 * config/orvane/credentials.ini under a credentialId, and they are handed back only for the
 * connection target they were saved for.
 */
#include "analysis/store/xml_family_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "analysis/datasource/ado_connection_string.h"
#include "analysis/store/credential_store.h"
#include "analysis/store/file_system_model_family.h"
#include "analysis/store/settings_paths.h"
#include "analysis/store/xml_serializer.h"
#include "platform/oleaut/utf8.h"
#include "platform/xml/xml_document.h"
#include "platform/xml/xml_element.h"
#include "store_folder_fixture.h"

namespace orvane {
namespace {

using store_testing::StoreFolderFixture;
namespace fs = std::filesystem;

// The family file is written before the FileSystemModelFamily is built, so the family opens a file
// that already exists. The same file is read and rewritten directly through root / "types".
struct ConfigFixture : StoreFolderFixture {
  ConfigFixture() {
    writeFile(root / "types" / "Net1.xml", "<MiningModel/>");
    family = std::make_unique<FileSystemModelFamily>(typeFolder + L"/Net1.xml");
  }
  ModelFamily::config& config() { return family->configuration(); }
  const Classification& report() { return *family->classificationsBegin()->second; }
  // The raw family file, so tests can check exactly what a save wrote and what it left out.
  std::string familyText() { return readFile(root / "types" / "Net1.xml"); }
  std::unique_ptr<FileSystemModelFamily> family;
};

DataSourceDescription sqlServerSource(const wchar_t* password) {
  DataSourceDescription d;
  d.variety = kSourceDatabase;
  auto c = std::make_shared<MsSQLConnString>();
  c->integratedSecurity = false;
  c->server = L"db01";
  c->login = L"analyst";
  c->password = password;
  c->initialCatalog = L"Logs";
  d.connection = c;
  d.tableOrView = L"Events";
  return d;
}

TEST_F(ConfigFixture, DataSourcesRoundTripByPurposeWithTheirPasswordsOutsideTheFamily) {
  // Leading and trailing spaces, a semicolon, an equals sign and quotes all have meaning in
  // connection strings or XML attributes. The password must still come back exactly as given.
  const wchar_t* password = L" s3cret;=\"quoted\" ";
  config().saveDataSource(sqlServerSource(password), true, false);
  config().saveDataSource(sqlServerSource(password), true, false);  // replaces in place
  const std::string text = familyText();
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  EXPECT_EQ(text.find("password"), std::string::npos);
  EXPECT_EQ(text.find("purpose=\"2\""), text.rfind("purpose=\"2\""));
  struct stat st {};
  ASSERT_EQ(::stat((root / "config" / "orvane" / "credentials.ini").c_str(), &st), 0);
  // The credentials file must be readable and writable by its owner only (0600).
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  DataSourceDescription loaded;
  ASSERT_TRUE(config().loadDataSource(loaded, true, false));
  auto* c = dynamic_cast<MsSQLConnString*>(loaded.connection.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->password, password);
  EXPECT_EQ(c->server, L"db01");
  EXPECT_EQ(c->initialCatalog, L"Logs");
  EXPECT_EQ(loaded.tableOrView, L"Events");

  // Classification falls back to the training entry (origin 3); training finds its own (1).
  EXPECT_EQ(config().loadDataSourceFor(loaded, false), std::make_pair(true, kSourceOriginTrainingFallback));
  EXPECT_EQ(config().loadDataSourceFor(loaded, true), std::make_pair(true, kSourceOriginTraining));
  // After an entry is saved with both flags set, the (false, true) lookup still finds nothing. The
  // classification lookup now reports the shared origin instead of falling back to training.
  config().saveDataSource(sqlServerSource(L"x"), true, true);
  EXPECT_FALSE(config().loadDataSource(loaded, false, true));
  EXPECT_EQ(config().loadDataSourceFor(loaded, false), std::make_pair(true, kSourceOriginShared));
}

TEST_F(ConfigFixture, AClearTextPasswordIsReadWithoutWritingAndMovedToTheCredentialsFileByTheNextSave) {
  const std::string clearText =
      "<MiningModel><KnownDataSources><DataSource purpose=\"3\" variety=\"1\" providerType=\"4\" server=\"m\" "
      "login=\"u\" password=\"old-secret\" database=\"d\" tableOrView=\"t\"/></KnownDataSources></MiningModel>";
  writeFile(root / "types" / "Net1.xml", clearText);
  const fs::path credentials = root / "config" / "orvane" / "credentials.ini";
  // A family file the user cannot write still loads, and loading adds no credentials entry.
  fs::permissions(root / "types" / "Net1.xml", fs::perms::owner_read, fs::perm_options::replace);
  for (int attempt = 0; attempt < 2; ++attempt) {
    DataSourceDescription loaded;
    ASSERT_TRUE(config().loadDataSource(loaded, true, true));
    EXPECT_EQ(dynamic_cast<MySQLConnString&>(*loaded.connection).password, L"old-secret");
  }
  EXPECT_EQ(familyText(), clearText);
  EXPECT_FALSE(fs::exists(credentials));

  fs::permissions(root / "types" / "Net1.xml", fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace);
  DataSourceDescription loaded;
  ASSERT_TRUE(config().loadDataSource(loaded, true, true));
  // The first save after loading the clear-text password moves it out. The file then loses
  // "old-secret", yet the next load still returns it from the credentials file.
  config().saveDataSource(loaded, true, true);
  EXPECT_EQ(familyText().find("old-secret"), std::string::npos);
  DataSourceDescription again;
  ASSERT_TRUE(config().loadDataSource(again, true, true));
  EXPECT_EQ(dynamic_cast<MySQLConnString&>(*again.connection).password, L"old-secret");
}

TEST_F(ConfigFixture, ALoadDuringAPasswordChangeReadsTheNewPassword) {
  config().saveDataSource(sqlServerSource(L"first"), true, true);
  const std::string before = familyText();
  // 14 is the length of credentialId=" (twelve letters, the equals sign and the quote). The 36
  // characters after it are the key.
  const std::size_t at = before.find("credentialId=\"") + 14;
  const std::wstring oldKey = fromUtf8(before.substr(at, 36));
  const std::wstring owner = credentialOwner(typeFolder + L"/Net1");
  std::atomic<bool> loaded{false};
  std::wstring password = L"<not loaded>";
  std::thread reader;
  {
    // Another process in the middle of the change, holding the lock as saveDataSource does.
    CredentialFile writer(true);
    reader = std::thread([&] {
      DataSourceDescription description;
      if (config().loadDataSource(description, true, true))
        password = dynamic_cast<MsSQLConnString&>(*description.connection).password;
      loaded = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(loaded);
    const std::wstring newKey = newCredentialKey();
    // The target comes from a connection with an empty password. It matches the saved entry's
    // target because sqlServerSource varies only the password.
    writer.store(newKey, owner, credentialTarget(*sqlServerSource(L"").connection), L"second");
    writer.save();
    // The change runs in order: store the new key, point the family file at it, then remove the
    // old key. The reader is let through only when writer is destroyed at the end of the block, so
    // it must read "second".
    std::string after = before;
    after.replace(at, 36, toUtf8(newKey));
    writeFile(root / "types" / "Net1.xml", after);
    writer.remove(oldKey, owner);
    writer.save();
  }
  reader.join();
  EXPECT_EQ(password, L"second");
}

// MailConfig is not a key a save produces. The entry still loads, as an Oracle connection with an
// empty password, and re-saving it drops that credentialId from the file.
TEST_F(ConfigFixture, AKeyThatNoSaveCouldHaveWrittenReadsNoPassword) {
  config().saveDataSource(sqlServerSource(L"mine"), true, false);
  writeFile(root / "types" / "Net1.xml",
            "<MiningModel><KnownDataSources><DataSource purpose=\"3\" variety=\"1\" providerType=\"2\" server=\"s\" "
            "login=\"u\" credentialId=\"MailConfig\" tableOrView=\"t\"/></KnownDataSources></MiningModel>");
  DataSourceDescription loaded;
  ASSERT_TRUE(config().loadDataSource(loaded, true, true));
  EXPECT_EQ(dynamic_cast<OracleConnString&>(*loaded.connection).password, L"");
  config().saveDataSource(loaded, true, true);
  EXPECT_EQ(familyText().find("MailConfig"), std::string::npos);
}

// A family file edited to name another server (or database, user or kind of database) gets no
// password: the page asks for it again instead of the store sending it there.
TEST_F(ConfigFixture, AStoredPasswordIsReadOnlyForTheTargetItWasEnteredFor) {
  // Each edit changes one part of the saved target: server, catalog, login, integrated security,
  // or the provider (which loads as MySQL). The stored password must not be handed back for any of
  // them.
  config().saveDataSource(sqlServerSource(L"mine"), true, false);
  const std::string saved = familyText();
  const struct {
    const char* from;
    const char* to;
  } edits[] = {{"server=\"db01\"", "server=\"evil.example\""},
               {"initialCatalog=\"Logs\"", "initialCatalog=\"Other\""},
               {"login=\"analyst\"", "login=\"sa\""},
               {"useIntegratedSequrity=\"False\"", "useIntegratedSequrity=\"True\""},
               {"providerType=\"0\"", "providerType=\"4\" database=\"Logs\""}};
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.to);
    std::string edited = saved;
    // The ASSERT makes sure each attribute really occurs in the saved text, so an edit can never
    // leave the file unchanged and pass by accident.
    const std::size_t at = edited.find(edit.from);
    ASSERT_NE(at, std::string::npos) << saved;
    edited.replace(at, std::strlen(edit.from), edit.to);
    writeFile(root / "types" / "Net1.xml", edited);
    DataSourceDescription loaded;
    ASSERT_TRUE(config().loadDataSource(loaded, true, false));
    ASSERT_TRUE(loaded.connection);
    const auto* sql = dynamic_cast<const MsSQLConnString*>(loaded.connection.get());
    const auto* mysql = dynamic_cast<const MySQLConnString*>(loaded.connection.get());
    ASSERT_TRUE(sql || mysql);
    EXPECT_EQ(sql ? sql->password : mysql->password, L"");
  }
  // Restoring the original text gives the password back, so the empty passwords above came from
  // the edits alone.
  writeFile(root / "types" / "Net1.xml", saved);
  DataSourceDescription loaded;
  ASSERT_TRUE(config().loadDataSource(loaded, true, false));
  EXPECT_EQ(dynamic_cast<MsSQLConnString&>(*loaded.connection).password, L"mine");
}

TEST_F(ConfigFixture, AnotherProviderLeavesNoAttributeOfTheFirstAndReportsFallBackToTheFamily) {
  config().saveDataSource(sqlServerSource(L"pw"), false, true);
  DataSourceDescription access;
  access.variety = kSourceDatabase;
  auto a = std::make_shared<MsAccessConnString>();
  a->filePath = L"/data/events.mdb";
  access.connection = a;
  access.tableOrView = L"Log";
  config().saveDataSource(access, false, true);
  const std::string text = familyText();
  for (const char* gone : {"useIntegratedSequrity", "server=", "initialCatalog"})
    EXPECT_EQ(text.find(gone), std::string::npos) << gone;

  DataSourceDescription loaded;
  // The report has no entry of its own, so passing it still loads the family's Access entry.
  ASSERT_TRUE(config().loadDataSource(loaded, false, true, &report()));  // the report has none
  EXPECT_EQ(dynamic_cast<MsAccessConnString&>(*loaded.connection).filePath, L"/data/events.mdb");
}

TEST_F(ConfigFixture, BrokenDataSourceEntries) {
  struct Case {
    const char* entry;
    bool throws;
  };
  // Missing tableOrView counts as "not found", so the load returns false. A missing or unreadable
  // providerType and an unknown variety make the load throw instead.
  const Case cases[] = {
      {"<DataSource purpose=\"2\" variety=\"2\"/>", false},                         // no tableOrView: not found
      {"<DataSource purpose=\"2\" variety=\"1\" tableOrView=\"t\"/>", true},        // no providerType
      {"<DataSource purpose=\"2\" variety=\"9\" tableOrView=\"t\"/>", true},        // no such variety
      {"<DataSource purpose=\"2\" variety=\"1\" providerType=\"abc\" tableOrView=\"t\"/>", true},
  };
  for (const Case& c : cases) {
    writeFile(root / "types" / "Net1.xml",
              std::string("<MiningModel><KnownDataSources>") + c.entry + "</KnownDataSources></MiningModel>");
    DataSourceDescription loaded;
    if (c.throws)
      EXPECT_ANY_THROW(config().loadDataSource(loaded, true, false)) << c.entry;
    else
      EXPECT_FALSE(config().loadDataSource(loaded, true, false)) << c.entry;
  }
  // Provider types without a connection class load as found and keep the caller's connection.
  writeFile(root / "types" / "Net1.xml",
            "<MiningModel><KnownDataSources><DataSource purpose=\"2\" variety=\"1\" providerType=\"7\" "
            "tableOrView=\"t\"/></KnownDataSources></MiningModel>");
  // Provider type 7 loads as found, yet the shared_ptr must be the very one the caller passed in,
  // not a new connection.
  DataSourceDescription kept = sqlServerSource(L"");
  const auto before = kept.connection;
  EXPECT_TRUE(config().loadDataSource(kept, true, false));
  EXPECT_EQ(kept.connection, before);
}

// Opening a family writes no file outside the models folder: a text source there is read as
// it is, also when its folder's Schema.ini is a link into some other file. Only inside the models
// folder does a file without a section get one when its family is opened.
TEST_F(ConfigFixture, OpeningAFamilyWritesASchemaSectionOnlyInsideTheModelsFolder) {
  // The inside folder lies under data/orvane/Models. The outside one is in the test root, where
  // Schema.ini is a symlink to the profile file.
  const auto outside = root / "logs";
  const auto inside = root / "data" / "orvane" / "Models" / "logs";
  for (const auto& folder : {outside, inside}) writeFile(folder / "events.csv", "src,port\n10.0.0.1,80\n10.0.0.2,443\n");
  writeFile(root / "profile", "# a start-up file\n");
  fs::create_symlink(root / "profile", outside / "Schema.ini");
  for (const auto& folder : {outside, inside}) {
    SCOPED_TRACE(folder.string());
    writeFile(root / "types" / "Net1.xml",
              "<MiningModel><KnownDataSources><DataSource purpose=\"2\" variety=\"1\" providerType=\"3\" folder=\"" +
                  folder.string() + "\" hasHeaders=\"True\" tableOrView=\"events#csv\"/></KnownDataSources></MiningModel>");
    DataSourceDescription loaded;
    ASSERT_TRUE(config().loadDataSource(loaded, true, false));
    auto& csv = dynamic_cast<CsvConnString&>(*loaded.connection);
    EXPECT_TRUE(csv.hasHeaders);
    EXPECT_EQ(csv.hasSchemaSection(L"events.csv"), folder == inside);
  }
  EXPECT_EQ(readFile(root / "profile"), "# a start-up file\n");
  EXPECT_NE(readFile(inside / "Schema.ini").find("[events.csv]"), std::string::npos);
}

TEST_F(ConfigFixture, ColumnMappingsTravelOnlyWithAFamilyVariety) {
  DataSourceDescription d;
  d.variety = kSourceCiscoPix;
  d.tableOrView = L"/logs/pix.log";
  // A familyVariety of 1 makes the save write the mapping, which shows up as ColumnMappingData2 in
  // the file.
  d.familyVariety = 1;
  d.columnMapping.first.add({L"src", L"source"});
  config().saveDataSource(d, true, true);
  EXPECT_NE(familyText().find("ColumnMappingData2"), std::string::npos);

  DataSourceDescription plain;
  // The family file has no f_variety, so the loaded description gets variety 0 and no mappings,
  // even though mappings were saved.
  ASSERT_TRUE(config().loadDataSource(plain, true, true));
  EXPECT_EQ(plain.familyVariety, 0);
  EXPECT_EQ(plain.columnMapping.first.size(), 0u);

  std::string text = familyText();
  // 12 is the length of "<MiningModel". The tag is replaced by itself plus f_variety="1", so the
  // mappings now load.
  text.replace(text.find("<MiningModel"), 12, "<MiningModel f_variety=\"1\"");
  text.replace(text.find("</ColumnMappingData1>"), 0, "<ColumnMapping name=\"SRC\" map_name=\"x\"/>");
  writeFile(root / "types" / "Net1.xml", text);
  DataSourceDescription mapped;
  ASSERT_TRUE(config().loadDataSource(mapped, true, true));
  ASSERT_EQ(mapped.columnMapping.first.size(), 1u);
  EXPECT_EQ(mapped.columnMapping.first.at(0).map_name, L"source");
}

TEST_F(ConfigFixture, ClusterizationAndTrainingDatesRoundTrip) {
  Clusterization defaults;
  defaults.noMissedClusters = defaults.createMiscCluster = true;
  // With no clusterization saved, loading clears both flags that were set to true beforehand.
  config().loadClusterization(defaults);
  EXPECT_FALSE(defaults.noMissedClusters);
  EXPECT_FALSE(defaults.createMiscCluster);

  Clusterization c;
  c.columnNames = {L"proto", L"dstPort"};
  c.noMissedClusters = false;
  c.createMiscCluster = true;
  c.miscClusterName = L"Other";
  for (int port : {80, 443, 25}) {
    auto d = std::make_shared<SingleCluster>();
    d->values.emplace(L"proto", Variant(L"tcp"));
    d->values.emplace(L"dstPort", Variant(static_cast<std::int32_t>(port)));
    c.clusters.push_back(d);
  }
  config().saveClusterization(c);
  Clusterization back;
  config().loadClusterization(back);
  EXPECT_EQ(back.columnNames, c.columnNames);
  EXPECT_TRUE(back.createMiscCluster);
  EXPECT_EQ(back.miscClusterName, L"Other");
  ASSERT_EQ(back.clusters.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(back.clusters[i]->equals(*c.clusters[i])) << i;
  // A port stored as std::int32_t comes back as VT_I4, so values keep their variant type through
  // the file.
  EXPECT_EQ(back.clusters[0]->values.at(L"dstPort").vt(), VT_I4);

  TimePeriod fixed;
  fixed.setDates(DateTime(45000.0), DateTime(45010.0));
  config().saveTrainingDates(fixed, L"time");
  TimePeriod days;
  days.setLastDays(7);
  // The second save replaces the fixed dates with a last-days period: no startDate is left, and
  // only the latest column is loaded.
  config().saveTrainingDates(days, L"stamp");
  EXPECT_EQ(familyText().find("startDate"), std::string::npos);
  TimePeriod loaded;
  std::wstring column;
  config().loadTrainingDates(loaded, column);
  EXPECT_EQ(column, L"stamp");
  EXPECT_EQ(loaded.variety(), TimePeriod::kLastDays);
  EXPECT_EQ(loaded.nDays(), 7);
}

TEST_F(ConfigFixture, ClassificationSettingsAreLookedUpByClusterReportFamilyThenDefaults) {
  const auto cluster = family->createCluster(nullptr, L"Other");
  const auto other = family->createCluster(std::make_shared<SingleCluster>(SingleCluster{1, {{L"p", Variant(1)}}}), L"");
  ClassificationSettings settings;
  settings.includedColumns = {L"kept"};
  settings.maxEvents = 7;
  // With nothing saved, maxEvents and topmostMode get -1 and 257, while includedColumns keeps the
  // caller's value.
  config().loadClassificationSettings(settings, report());
  EXPECT_EQ(settings.maxEvents, -1);
  EXPECT_EQ(settings.topmostMode, 257);
  EXPECT_EQ(settings.includedColumns, std::vector<std::wstring>{L"kept"});

  ClassificationSettings forReport;
  forReport.includedColumns = {L"a", L"b"};
  forReport.timeColumn = L"time";
  forReport.maxEvents = 100;
  config().saveClassificationSettings(forReport, report());
  const std::string descriptor = readFile(root / "types" / "Net1" / "Report1.cln");
  // 0.009999999776 is how 0.01 held as a float reads at ten significant digits.
  EXPECT_NE(descriptor.find("thresholds=\"0.009999999776 0.25 0.5\""), std::string::npos);
  EXPECT_NE(descriptor.find("severities=\"1 1 1 1\""), std::string::npos);

  ClassificationSettings forCluster = forReport;
  forCluster.maxEvents = 5;
  forCluster.severities = {false, true, true, false};
  config().saveClassificationSettings(forCluster, report(), cluster->get());

  ClassificationSettings loaded;
  config().loadClassificationSettings(loaded, report(), cluster->get());
  EXPECT_EQ(loaded.maxEvents, 5);
  EXPECT_FALSE(loaded.severities[0]);
  config().loadClassificationSettings(loaded, report(), other->get());
  EXPECT_EQ(loaded.maxEvents, 100);
  EXPECT_TRUE(loaded.severities[0]);
  EXPECT_EQ(loaded.includedColumns, (std::vector<std::wstring>{L"a", L"b"}));
  EXPECT_EQ(loaded.filter, nullptr);
  EXPECT_EQ(loaded.maxRow2Export, 1000);
}

TEST_F(ConfigFixture, AddressListsKeepEnabledKindsAndRefuseAddressesThatDoNotRead) {
  CInterfaceChecker checker;
  checker.trusted.ipEntries.push_back({0x0A000001, 0x0A0000FF});
  checker.trusted.ipWithMaskEntryEnabled = 0;
  checker.trusted.ipWithMaskEntries.push_back({0x0A000000, 0xFF000000});
  checker.trusted.dnsNameEntries.push_back({L"gw01"});
  config().saveAddressLists(checker);
  const std::string text = familyText();
  EXPECT_NE(text.find("ipwithmaskentry_enable=\"0\""), std::string::npos);
  EXPECT_EQ(text.find("<ipwithmaskentry "), std::string::npos);
  EXPECT_NE(text.find("ip_from=\"10.0.0.1\""), std::string::npos);

  CInterfaceChecker loaded;
  config().loadAddressLists(loaded);
  EXPECT_EQ(loaded.trusted.ipEntries, checker.trusted.ipEntries);
  EXPECT_TRUE(loaded.trusted.ipWithMaskEntries.empty());
  EXPECT_EQ(loaded.trusted.ipEntryName, L"IP range");
  EXPECT_EQ(loaded.trusted.dnsNameEntries.at(0).name, L"gw01");

  std::string broken = text;
  broken.replace(broken.find("10.0.0.1\""), 9, "10.0.0.x\"");
  writeFile(root / "types" / "Net1.xml", broken);
  CInterfaceChecker untouched = checker;
  EXPECT_THROW(config().loadAddressLists(untouched), std::runtime_error);
  EXPECT_EQ(untouched.trusted, checker.trusted);
}

TEST_F(ConfigFixture, TrafficTypeMailAndPortListsWithDefaults) {
  TrafficTypeConfig traffic;
  traffic.type = 0;
  config().loadTrafficTypeConfig(traffic);
  EXPECT_EQ(traffic.type, TrafficTypeConfig::kBothDirections);
  EXPECT_EQ(traffic.column, L"TrafficType");
  traffic.type = TrafficTypeConfig::kOutbound;
  config().saveTrafficTypeConfig(traffic);
  TrafficTypeConfig back;
  config().loadTrafficTypeConfig(back);
  EXPECT_EQ(back.type, TrafficTypeConfig::kOutbound);

  MailConfig mail{L"to@x", L"from@x", L"smtp.x"};
  config().saveMailConfig(mail);
  MailConfig mailBack;
  config().loadMailConfig(mailBack);
  EXPECT_EQ(mailBack.MailTo, L"to@x");
  EXPECT_EQ(mailBack.MailSmtp, L"smtp.x");

  std::vector<std::wstring> ports{L"stale"};
  // With no list in the file, loading empties the vector, dropping the stale entry.
  config().loadDefaultKnownPorts(ports);
  EXPECT_TRUE(ports.empty());
  writeFile(root / "types" / "Net1.xml",
            "<MiningModel><PreDefined><DefaultKnownPorts><string value=\"22\"/><string/><string value=\"80\"/>"
            "</DefaultKnownPorts></PreDefined></MiningModel>");
  config().loadDefaultKnownPorts(ports);
  EXPECT_EQ(ports, (std::vector<std::wstring>{L"22", L"", L"80"}));
  // A missing known-ports list loads as empty, but a PreDefined section without public ports makes
  // that load throw.
  EXPECT_ANY_THROW(config().loadDefaultPublicPorts(ports));
}

TEST_F(ConfigFixture, SavingToAFamilyFileThatIsGoneWritesNothing) {
  store_testing::fs::remove(root / "types" / "Net1.xml");
  EXPECT_THROW(config().saveMailConfig(MailConfig{}), std::runtime_error);
  EXPECT_FALSE(store_testing::fs::exists(root / "types" / "Net1.xml"));
}

}  // namespace
}  // namespace orvane
