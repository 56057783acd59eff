/*
 * Reads and writes a family's settings as XML in three documents: the family file (opened through
 * the serializer), a report's "<report>.cln" beside the report folder, and a cluster's
 * "cluster-<GUID>.clu" marker inside it. Each save opens its document, rebuilds one element and
 * saves the whole document; each load opens the document again and fills the caller's structure,
 * using defaults for what is absent. Data-source passwords are not kept in the documents: they go
 * to the credentials file under a key that the entry's credentialId names, and they are bound to
 * credentialTarget. The credential methods keep an order: the new key is stored before the
 * document names it, the old key is removed after, and readers take the credentials before the
 * documents.
 */
#include "analysis/store/xml_family_config.h"

#include <algorithm>
#include <stdexcept>

#include "analysis/base/diagnostic_log.h"
#include "analysis/datasource/ado_connection_string.h"
#include "analysis/datasource/device_clock.h"
#include "analysis/filter/filter_xml.h"
#include "analysis/store/credential_store.h"
#include "analysis/store/dictionary_xml.h"
#include "analysis/store/model_column_binder.h"
#include "analysis/store/settings_paths.h"
#include "analysis/store/store_names.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/path_utilities.h"
#include "platform/xml/variant_element.h"
#include "platform/xml/xml_element.h"

namespace orvane {
namespace {

// ---- data sources ----

XmlNode findDataSourceEntry(XmlNode root, std::int32_t purpose, bool create) {
  // With create false, a missing KnownDataSources list or a missing entry gives an empty node and
  // the document stays unchanged. With create true, both are made as needed, and a new entry holds
  // only its purpose.
  XmlNode known = childElement(root, L"KnownDataSources");
  if (!known) {
    if (!create) return {};
    known = ensureChildElement(root, L"KnownDataSources");
  }
  // The first entry with this purpose wins. A later entry with the same purpose is never found, by
  // load or by save.
  for (const XmlNode& entry : descendantElements(known, L"DataSource"))
    if (XmlElement(entry).attribute(L"purpose").getLong() == purpose) return entry;
  if (!create) return {};
  XmlNode entry = appendChildElement(known, L"DataSource");
  XmlElement(entry).ensureAttribute(L"purpose").setLong(purpose);
  return entry;
}

// ensureAttribute makes the attribute when it is absent, so a save always writes it, even as an
// empty string.
void setText(XmlElement& e, const wchar_t* name, const std::wstring& text) { e.ensureAttribute(name).setString(text); }
std::wstring getText(const XmlElement& e, const wchar_t* name) { return e.attribute(name).getString(); }

// A password written in clear text by an older version is read as it is; the next save of the
// entry moves it to the credentials file (loading never writes, so a family the user cannot
// write still loads). Otherwise the entry's key is looked up for the family owning it and the
// target the connection's other settings name, read before.
void readPassword(const XmlElement& entry, const CredentialFile& credentials, const std::wstring& owner,
                  const AdoConnectionString& connection, std::wstring& password) {
  // A password attribute wins over any credentialId, even when it is empty.
  if (!entry.isAttributeMissing(L"password")) {
    password = getText(entry, L"password");
    return;
  }
  // A key that isn't a credential key, including the empty default, gives an empty password and
  // never reaches the credentials file.
  const std::wstring key = entry.readString(L"credentialId", L"");
  // The target is built from connection's other settings, so the caller must fill them before this
  // call: a password looked up before them would be searched under another target and not found.
  password = isCredentialKey(key) ? credentials.password(key, owner, credentialTarget(connection)) : std::wstring();
}

// Writes every setting but the password, which is returned for the credentials file ("" for
// connections without one).
std::wstring writeConnection(XmlElement& entry, const AdoConnectionString& connection) {
  // providerType is written for every kind. A connection of a kind none of the branches match gets
  // only this attribute and no password.
  entry.ensureAttribute(L"providerType").setLong(connection.kind);
  if (auto* c = dynamic_cast<const MsSQLConnString*>(&connection)) {
    entry.ensureAttribute(L"useIntegratedSequrity").setBool(c->integratedSecurity);
    setText(entry, L"server", c->server);
    setText(entry, L"login", c->login);
    setText(entry, L"initialCatalog", c->initialCatalog);
    return c->password;
  } else if (auto* a = dynamic_cast<const MsAccessConnString*>(&connection)) {
    setText(entry, L"filePath", a->filePath);
    setText(entry, L"login", a->login);
    return a->password;
  } else if (auto* o = dynamic_cast<const OracleConnString*>(&connection)) {
    setText(entry, L"server", o->server);
    setText(entry, L"login", o->login);
    return o->password;
  } else if (auto* t = dynamic_cast<const TextConnString*>(&connection)) {
    setText(entry, L"folder", t->folder);
    entry.ensureAttribute(L"hasHeaders").setBool(t->hasHeaders);
  } else if (auto* m = dynamic_cast<const MySQLConnString*>(&connection)) {
    setText(entry, L"server", m->server);
    setText(entry, L"login", m->login);
    setText(entry, L"database", m->database);
    return m->password;
  }
  return {};
}

// The connection an entry describes; null for provider types without one. credentials: read
// before the entry's document was; owner: the family's credentialOwner.
std::shared_ptr<AdoConnectionString> readConnection(const XmlElement& entry, const std::wstring& tableOrView,
                                                    const CredentialFile& credentials, const std::wstring& owner) {
  // The attribute names must match what writeConnection writes, or a saved setting reads back
  // empty.
  const std::int32_t type = entry.attribute(L"providerType").getLong();
  switch (type) {
    case kProviderSqlServer: {
      auto c = std::make_shared<MsSQLConnString>();
      c->integratedSecurity = entry.attribute(L"useIntegratedSequrity").getBool();
      c->server = getText(entry, L"server");
      c->login = getText(entry, L"login");
      c->initialCatalog = getText(entry, L"initialCatalog");
      // This comes after server, login and catalog are set, because readPassword derives the
      // lookup target from them.
      readPassword(entry, credentials, owner, *c, c->password);
      return c;
    }
    case kProviderAccess: {
      auto a = std::make_shared<MsAccessConnString>();
      a->filePath = getText(entry, L"filePath");
      a->login = getText(entry, L"login");
      readPassword(entry, credentials, owner, *a, a->password);
      return a;
    }
    case kProviderOracle: {
      auto o = std::make_shared<OracleConnString>();
      o->server = getText(entry, L"server");
      o->login = getText(entry, L"login");
      readPassword(entry, credentials, owner, *o, o->password);
      return o;
    }
    case kProviderMySql: {
      auto m = std::make_shared<MySQLConnString>();
      m->server = getText(entry, L"server");
      m->login = getText(entry, L"login");
      m->database = getText(entry, L"database");
      readPassword(entry, credentials, owner, *m, m->password);
      return m;
    }
    // Both text kinds share the same fields; only the type that gets created differs.
    case kProviderCsv:
    case kProviderW3C: {
      std::shared_ptr<TextConnString> t;
      if (type == kProviderCsv)
        t = std::make_shared<CsvConnString>();
      else
        t = std::make_shared<W3CConnString>();
      t->folder = getText(entry, L"folder");
      t->hasHeaders = entry.attribute(L"hasHeaders").getBool();
      // A folder the family file names outside the models folder is only read: its file then
      // reads with the header setting and types from its rows, and its Schema.ini is written
      // when the user picks the file on the data-source page, never because a family was opened.
      const std::wstring file = fileName(t->tableFilePath(tableOrView));
      // Schema.ini is updated only for a named file that exists in a folder under the models
      // folder and has no section yet. Opening the same family twice therefore writes it at most
      // once.
      if (!file.empty() && isInModelsFolder(t->folder) && fileExists(concatPath(t->folder, file)) &&
          !t->hasSchemaSection(file))
        t->updateSchemaIni(file, false);
      return t;
    }
    default:
      // An unknown provider type gives null. loadDataSource then leaves the caller's connection as
      // it was.
      return nullptr;
  }
}

void saveColumnMapping(XmlNode entry, const wchar_t* name, const ColumnMapping& list) {
  // The children are replaced, so the stored mapping is exactly the list: an empty list leaves an
  // empty element, not the old pairs.
  XmlNode element = ensureChildElement(entry, name);
  removeAllChildren(element);
  for (std::size_t i = 0; i < list.size(); ++i) {
    XmlElement pair(appendChildElement(element, L"ColumnMapping"));
    setText(pair, L"name", list.at(i).name);
    setText(pair, L"map_name", list.at(i).map_name);
  }
}

void loadColumnMapping(const XmlNode& entry, const wchar_t* name, ColumnMapping& list) {
  // A missing element gives an empty list.
  list.clear();
  const XmlNode element = childElement(entry, name);
  if (!element) return;
  for (const XmlNode& pair : descendantElements(element, L"ColumnMapping")) {
    const XmlElement e(pair);
    list.add({e.readString(L"name", L""), e.readString(L"map_name", L"")});
  }
}

// ---- address lists ----

struct EntryKind {
  // Besides being the prefix of the list's three attributes, this is also the element name of each
  // item, e.g. kRanges gives "ipentry_enable", "ipentry_name", "ipentry_columnname" and items
  // named "ipentry".
  const wchar_t* prefix;
  // Given to a kind whose stored name is empty or missing.
  const wchar_t* defaultName;
};
constexpr EntryKind kRanges{L"ipentry", L"IP range"};
constexpr EntryKind kMasks{L"ipwithmaskentry", L"IP with mask"};
constexpr EntryKind kNames{L"dnsnamesentry", L"Name"};

void writeKindAttributes(XmlElement& e, const EntryKind& kind, std::int32_t enabled, const std::wstring& name,
                         const std::wstring& column) {
  const std::wstring prefix = kind.prefix;
  e.ensureAttribute(prefix + L"_enable").setLong(enabled);
  e.ensureAttribute(prefix + L"_name").setString(name);
  e.ensureAttribute(prefix + L"_columnname").setString(column);
}

void readKindAttributes(const XmlElement& e, const EntryKind& kind, std::int32_t& enabled, std::wstring& name,
                        std::wstring& column) {
  const std::wstring prefix = kind.prefix;
  // A missing attribute reads as 1, so the kind is enabled. A negative value is clamped: -3
  // becomes 0, i.e. disabled.
  enabled = std::max(0, e.readInt(prefix + L"_enable", 1));
  name = e.readString(prefix + L"_name", L"");
  // For example, ipentry_name="" reads back as "IP range".
  if (name.empty()) name = kind.defaultName;
  column = e.readString(prefix + L"_columnname", L"");
}

void saveAddressList(XmlNode parent, const wchar_t* name, const IPMatchList& list) {
  XmlElement e(ensureChildElement(parent, name));
  // The old items are removed first, so the items below are the only ones the file holds.
  removeAllChildren(e.node());
  writeKindAttributes(e, kRanges, list.ipEntryEnabled, list.ipEntryName, list.ipEntryColumnName);
  writeKindAttributes(e, kMasks, list.ipWithMaskEntryEnabled, list.ipWithMaskEntryName,
                      list.ipWithMaskEntryColumnName);
  writeKindAttributes(e, kNames, list.dnsNameEntryEnabled, list.dnsNameEntryName, list.dnsNameEntryColumnName);
  // The items of a disabled kind are not written. Saving with a kind disabled therefore drops its
  // entries from the file, while the kind's attributes are still saved.
  if (list.ipEntryEnabled != 0)
    for (const IPv4Pair& p : list.ipEntries) {
      XmlElement item(appendChildElement(e.node(), L"ipentry"));
      setText(item, L"ip_from", p.firstText());
      setText(item, L"ip_to", p.secondText());
    }
  if (list.ipWithMaskEntryEnabled != 0)
    for (const IPv4Pair& p : list.ipWithMaskEntries) {
      XmlElement item(appendChildElement(e.node(), L"ipwithmaskentry"));
      setText(item, L"ip", p.firstText());
      setText(item, L"mask", p.secondText());
    }
  if (list.dnsNameEntryEnabled != 0)
    for (const DnsNameEntry& d : list.dnsNameEntries) {
      XmlElement item(appendChildElement(e.node(), L"dnsnamesentry"));
      setText(item, L"name", d.name);
    }
}

// Addresses that do not read are refused (parseIPv4), never taken as 0.0.0.0.
IPv4Pair readPair(const XmlNode& node, const wchar_t* first, const wchar_t* second) {
  const XmlElement e(node);
  IPv4Pair pair;
  // A missing attribute is handed on as an empty string, and the pair's setter decides what to do
  // with it.
  pair.setFirst(e.readString(first, L""));
  pair.setSecond(e.readString(second, L""));
  return pair;
}

void loadAddressList(const XmlNode& parent, const wchar_t* name, IPMatchList& list) {
  // The entries are emptied first. With no element, the list keeps only what clearEntries left.
  list.clearEntries();
  const XmlNode node = childElement(parent, name);
  if (!node) return;
  const XmlElement e(node);
  readKindAttributes(e, kRanges, list.ipEntryEnabled, list.ipEntryName, list.ipEntryColumnName);
  readKindAttributes(e, kMasks, list.ipWithMaskEntryEnabled, list.ipWithMaskEntryName,
                     list.ipWithMaskEntryColumnName);
  readKindAttributes(e, kNames, list.dnsNameEntryEnabled, list.dnsNameEntryName, list.dnsNameEntryColumnName);
  // The stored items of a kind read as disabled are ignored, mirroring saveAddressList, which
  // never writes them.
  if (list.ipEntryEnabled != 0)
    for (const XmlNode& item : descendantElements(node, L"ipentry"))
      list.ipEntries.push_back(readPair(item, L"ip_from", L"ip_to"));
  if (list.ipWithMaskEntryEnabled != 0)
    for (const XmlNode& item : descendantElements(node, L"ipwithmaskentry"))
      list.ipWithMaskEntries.push_back(readPair(item, L"ip", L"mask"));
  if (list.dnsNameEntryEnabled != 0)
    for (const XmlNode& item : descendantElements(node, L"dnsnamesentry"))
      list.dnsNameEntries.push_back({XmlElement(item).readString(L"name", L"")});
}

// Empties list, then the "value" of every itemName element below the child listName (required).
void readStringList(const XmlNode& node, const wchar_t* listName, const wchar_t* itemName,
                    std::vector<std::wstring>& list) {
  // The list is emptied before the required child is looked up, so a failing lookup leaves the
  // caller's list already empty.
  list.clear();
  for (const XmlNode& item : descendantElements(requireChildElement(node, listName), itemName))
    list.push_back(XmlElement(item).readString(L"value", L""));
}

}  // namespace

// What a stored password is bound to: the kind of connection (its driver) and every setting that
// says where the password goes (server or file, database, user), each with its length so that no
// two targets make one text. A family file edited to name another target finds no password.
std::wstring credentialTarget(const AdoConnectionString& connection) {
  // Example with an Oracle connection, server "db1" and login "sa": "<kind>;3:db1;2:sa". Without
  // the lengths, server "a;b" with login "c" and server "a" with login "b;c" would both give
  // "a;b;c".
  std::wstring target = std::to_wstring(connection.kind);
  auto add = [&target](const std::wstring& setting) { target += L";" + std::to_wstring(setting.size()) + L":" + setting; };
  if (auto* c = dynamic_cast<const MsSQLConnString*>(&connection)) {
    // Switching between integrated security and a login changes the target, so a password stored
    // under the other mode is not found.
    add(c->integratedSecurity ? L"integrated" : L"login");
    add(c->server);
    add(c->initialCatalog);
    add(c->login);
  } else if (auto* a = dynamic_cast<const MsAccessConnString*>(&connection)) {
    add(a->filePath);
    add(a->login);
  } else if (auto* o = dynamic_cast<const OracleConnString*>(&connection)) {
    add(o->server);
    add(o->login);
  } else if (auto* m = dynamic_cast<const MySQLConnString*>(&connection)) {
    add(m->server);
    add(m->database);
    add(m->login);
  }
  // A text connection adds nothing, so its target is its kind alone; such connections carry no
  // password.
  return target;
}

XmlFamilyConfig::XmlFamilyConfig(std::shared_ptr<DisconnectedXmlSerializer> familySerializer,
                                 std::wstring familyFolder)
    : serializer_(std::move(familySerializer)), folder_(std::move(familyFolder)) {}

void XmlFamilyConfig::setFamily(std::shared_ptr<DisconnectedXmlSerializer> familySerializer,
                                std::wstring familyFolder) {
  // Every later call uses the new serializer and folder, including the credential owner derived
  // from the folder.
  serializer_ = std::move(familySerializer);
  folder_ = std::move(familyFolder);
}

std::shared_ptr<XmlDocument> XmlFamilyConfig::openFamilyFile() const { return serializer_->openDocument(false, false); }

std::wstring XmlFamilyConfig::reportFolder(const Classification& report) const {
  // The report name passes checkStoreName before it becomes part of a path.
  return concatPath(folder_, checkStoreName(report.name(), "report"));
}

std::shared_ptr<XmlDocument> XmlFamilyConfig::openReport(const Classification& report) const {
  // For report "Weekly" this is "<family folder>/Weekly.cln", beside the folder "<family
  // folder>/Weekly".
  return std::make_shared<XmlDocument>(reportFolder(report) + L".cln", false, false, L"");
}

std::shared_ptr<XmlDocument> XmlFamilyConfig::openMarker(const Classification& report,
                                                         const ConcreteModel& cluster) const {
  // This is "<family folder>/<report>/cluster-<GUID>.clu", with the GUID checked like a store
  // name.
  const std::wstring marker = L"cluster-" + checkStoreName(cluster.clusterGUID(), "cluster") + L".clu";
  return std::make_shared<XmlDocument>(concatPath(reportFolder(report), marker), false, false, L"");
}

// ---- data sources ----

void XmlFamilyConfig::saveDataSource(const DataSourceDescription& description, bool training, bool classification,
                                     const Classification* report) {
  // Refused before any document is opened, so the stored source stays as it was.
  if (description.variety == kSourceDatabase && !description.connection)
    throw std::invalid_argument("A database source needs its connection settings");
  // Refused before anything is written: a clock no log could be read in (std::invalid_argument
  // with the reason); kept in its stored form.
  const std::wstring deviceClock = DeviceClock::parse(description.deviceClock).storedText();
  // With a report, the entry is written into the report's document only; the family's entry for
  // the same purpose is left alone.
  const auto document = report ? openReport(*report) : openFamilyFile();
  const XmlNode entryNode =
      findDataSourceEntry(document->documentElement(), dataSourcePurpose(training, classification), true);
  XmlElement entry(entryNode);
  // This is read before the attributes are cleared, because the clearing below also removes
  // credentialId.
  const std::wstring previousKey = entry.readString(L"credentialId", L"");
  // Everything but purpose is dropped, so settings of an earlier kind do not linger, e.g. a
  // filePath after the source switched to a server.
  entry.removeAttributesExcept(L"purpose");
  entry.ensureAttribute(L"variety").setLong(description.variety);
  std::wstring password;
  // Only database sources write a connection; any other variety leaves password empty.
  if (description.variety == kSourceDatabase) password = writeConnection(entry, *description.connection);
  setText(entry, L"tableOrView", description.tableOrView);
  // Absent for the machine's zone, as in every file written before the setting.
  if (!deviceClock.empty()) setText(entry, L"deviceClock", deviceClock);
  // The mappings are written only for a family with a non-zero variety, which is the same
  // condition under which loadDataSource reads them.
  if (description.familyVariety != 0) {
    saveColumnMapping(entryNode, L"ColumnMappingData1", description.columnMapping.first);
    saveColumnMapping(entryNode, L"ColumnMappingData2", description.columnMapping.second);
  }
  // Example: a text source whose entry never had a key saves the document without opening the
  // credentials file, and so without taking its lock.
  if (password.empty() && !isCredentialKey(previousKey)) {
    document->save();
    return;
  }
  // Server, login and password change together: the new password goes under a new key before
  // the document points at it, and the old entry goes only after. A crash in between leaves an
  // entry nothing names, which the next start removes. The lock keeps other writers out for the
  // whole change.
  CredentialFile credentials(true);
  const std::wstring owner = credentialOwner(folder_);
  // With an empty password but an old key, no new key is made. credentialId is already gone from
  // the entry, and the old key is removed below.
  if (!password.empty()) {
    // A fresh key every time: the previous one is never rewritten in place, so a document still
    // naming it keeps a working password until it is saved.
    const std::wstring key = newCredentialKey();
    credentials.store(key, owner, credentialTarget(*description.connection), password);
    credentials.save();
    setText(entry, L"credentialId", key);
  }
  // The document is saved only after the credentials file holds the new key, so it never names a
  // key the file lacks.
  document->save();
  try {
    // A failure here is logged, not thrown, because the document and its password already agree;
    // forgetUnusedPasswords can drop the left key later.
    if (credentials.remove(previousKey, owner)) credentials.save();
  } catch (const std::exception& e) {
    debugLogText(L"A replaced password stays in the credentials file until the next start: " + fromUtf8(e.what()));
  }
}

bool XmlFamilyConfig::loadDataSource(DataSourceDescription& description, bool training, bool classification,
                                     const Classification* report) {
  // Read before the documents: a writer changing a password holds the file's lock from storing
  // the new entry until the old one is gone, so the key a document names is in what was read.
  const CredentialFile credentials(false);
  // The family file is opened even when a report is given, because familyVariety and the fallback
  // entry come from it.
  const auto familyDocument = openFamilyFile();
  auto document = report ? openReport(*report) : familyDocument;
  // familyVariety always comes from the family file, even when the entry is read from a report.
  description.familyVariety = XmlElement(familyDocument->documentElement()).readInt(L"f_variety", 0);
  // The family's format is also how the source factory reads a firewall log kept in a table.
  description.formatVariety = description.familyVariety;
  const std::int32_t purpose = dataSourcePurpose(training, classification);
  XmlNode entryNode = findDataSourceEntry(document->documentElement(), purpose, false);
  // A report without its own entry for this purpose falls back to the family's entry for the same
  // purpose.
  if (!entryNode && report) {
    document = familyDocument;
    entryNode = findDataSourceEntry(document->documentElement(), purpose, false);
  }
  if (!entryNode) return false;
  const XmlElement entry(entryNode);
  description.variety = entry.attribute(L"variety").getDataSourceVariety();
  // variety has already been set here, so a false return can still have changed
  // description.variety.
  if (entry.isAttributeMissing(L"tableOrView")) return false;
  description.tableOrView = getText(entry, L"tableOrView");
  description.deviceClock = entry.readString(L"deviceClock", L"");
  // The connection is replaced only when readConnection makes one. An unknown provider keeps the
  // caller's previous connection.
  if (description.variety == kSourceDatabase)
    if (auto connection = readConnection(entry, description.tableOrView, credentials, credentialOwner(folder_)))
      description.connection = std::move(connection);
  if (description.familyVariety != 0) {
    loadColumnMapping(entryNode, L"ColumnMappingData1", description.columnMapping.first);
    loadColumnMapping(entryNode, L"ColumnMappingData2", description.columnMapping.second);
  }
  return true;
}

std::vector<std::wstring> XmlFamilyConfig::credentialKeysInUse() const {
  // Keys are collected from the family file and from every "*.cln" directly in the family folder.
  // A key named by several entries appears more than once.
  std::vector<std::wstring> keys;
  auto collect = [&keys](const XmlDocument& document) {
    for (const XmlNode& entry : descendantElements(document.documentElement(), L"DataSource")) {
      std::wstring key = XmlElement(entry).readString(L"credentialId", L"");
      if (isCredentialKey(key)) keys.push_back(std::move(key));
    }
  };
  collect(*openFamilyFile());
  // A missing family folder leaves only the family file's keys. Subfolders such as report folders
  // are not listed.
  if (directoryExists(folder_))
    for (const std::wstring& file : listFiles(folder_))
      if (matchesWildcard(file, L"*.cln")) collect(XmlDocument(concatPath(folder_, file), false, false, L""));
  return keys;
}

std::size_t XmlFamilyConfig::forgetUnusedPasswords() {
  // With no credentials file there is nothing to drop, and no lock is taken.
  if (!fileExists(getCredentialsFilePath())) return 0;
  const std::wstring owner = credentialOwner(folder_);
  // The documents are read under the lock: a writer changing a password holds it from storing
  // the new entry until the old one is gone, so what they name matches the file.
  CredentialFile credentials(true);
  // An owner with no keys returns before any document is read or the file is saved.
  if (credentials.keysOf(owner).empty()) return 0;
  const std::vector<std::wstring> inUse = credentialKeysInUse();
  std::size_t dropped = 0;
  // A key is dropped only when no document names it and the remove succeeds. dropped counts those,
  // e.g. three keys with one in use gives 2.
  for (const std::wstring& key : credentials.keysOf(owner))
    if (std::find(inUse.begin(), inUse.end(), key) == inUse.end() && credentials.remove(key, owner)) ++dropped;
  // The file is saved even when nothing was dropped.
  credentials.save();
  return dropped;
}

// ---- clusterisation and training dates ----

void XmlFamilyConfig::saveClusterization(const Clusterization& clusterization) {
  const auto document = openFamilyFile();
  XmlElement element(ensureChildElement(document->documentElement(), L"Clusterization"));
  // The children are rebuilt from scratch, so removed columns and clusters leave the file.
  removeAllChildren(element.node());
  element.ensureAttribute(L"noMissedClusters").setBool(clusterization.noMissedClusters);
  element.ensureAttribute(L"createMiscCluster").setBool(clusterization.createMiscCluster);
  setText(element, L"miscClusterName", clusterization.miscClusterName);
  // Both the container and each item are named ClusterizationColumns; loadClusterization reads the
  // items below the required container, matching this layout.
  const XmlNode columns = appendChildElement(element.node(), L"ClusterizationColumns");
  for (const std::wstring& name : clusterization.columnNames)
    XmlValue(appendChildElement(columns, L"ClusterizationColumns")).setString(name);
  for (const SingleClusterPtr& cluster : clusterization.clusters) {
    // This throws after the element was emptied in memory but before save, so the file on disk
    // keeps its previous clusterisation.
    if (!cluster) throw std::invalid_argument("A clusterisation holds an empty cluster definition");
    XmlElement single(appendChildElement(element.node(), L"SingleCluster"));
    single.ensureAttribute(L"variety").setLong(cluster->variety);
    for (const auto& [column, value] : cluster->values)
      XmlElement(writeVariantElement(single.node(), L"ColumnValue", value, true))
          .ensureAttribute(L"columnName")
          .setString(column);
  }
  document->save();
}

void XmlFamilyConfig::loadClusterization(Clusterization& clusterization) {
  const auto document = openFamilyFile();
  const XmlNode node = childElement(document->documentElement(), L"Clusterization");
  // Cleared first, so values from an earlier load never mix with the file's.
  clusterization.columnNames.clear();
  clusterization.clusters.clear();
  clusterization.miscClusterName.clear();
  if (!node) {
    // With no element both flags are false, whereas an element lacking createMiscCluster reads it
    // as true below.
    clusterization.noMissedClusters = false;
    clusterization.createMiscCluster = false;
    return;
  }
  const XmlElement element(node);
  clusterization.noMissedClusters = element.attribute(L"noMissedClusters").getBool();
  clusterization.createMiscCluster = element.readBool(L"createMiscCluster", true);
  clusterization.miscClusterName = getText(element, L"miscClusterName");
  // Once a Clusterization element exists, its ClusterizationColumns child is required.
  for (const XmlNode& column : descendantElements(requireChildElement(node, L"ClusterizationColumns"),
                                                  L"ClusterizationColumns"))
    clusterization.columnNames.push_back(XmlValue(column).getString());
  for (const XmlNode& single : descendantElements(node, L"SingleCluster")) {
    auto cluster = std::make_shared<SingleCluster>();
    cluster->variety = XmlElement(single).attribute(L"variety").getLong();
    for (const XmlNode& pair : descendantElements(single, L"ColumnValue")) {
      std::wstring column = XmlElement(pair).attribute(L"columnName").getString();
      cluster->values.emplace(std::move(column), readVariantValue(pair));
    }
    clusterization.clusters.push_back(std::move(cluster));
  }
}

void XmlFamilyConfig::saveTrainingDates(const TimePeriod& period, const std::wstring& dateColumn) {
  const auto document = openFamilyFile();
  XmlElement element(ensureChildElement(document->documentElement(), L"TrainingDates"));
  // Every attribute but dateColumn is dropped, so none left by an earlier period stays beside what
  // writeTimePeriod writes.
  element.removeAttributesExcept(L"dateColumn");
  setText(element, L"dateColumn", dateColumn);
  writeTimePeriod(element.node(), period);
  document->save();
}

namespace {

void readTrainingDates(const XmlNode& node, TimePeriod& period, std::wstring& dateColumn) {
  dateColumn = getText(XmlElement(node), L"dateColumn");
  readTimePeriod(node, period);
}

}  // namespace

void XmlFamilyConfig::loadTrainingDates(TimePeriod& period, std::wstring& dateColumn) {
  const auto document = openFamilyFile();
  // The element is required here. loadStoredTrainingDates is the variant that returns false when
  // it is absent.
  readTrainingDates(requireChildElement(document->documentElement(), L"TrainingDates"), period, dateColumn);
}

bool XmlFamilyConfig::loadStoredTrainingDates(TimePeriod& period, std::wstring& dateColumn) {
  const auto document = openFamilyFile();
  const XmlNode node = childElement(document->documentElement(), L"TrainingDates");
  if (!node) return false;
  readTrainingDates(node, period, dateColumn);
  return true;
}

// ---- classification settings ----

void XmlFamilyConfig::saveClassificationSettings(const ClassificationSettings& settings,
                                                 const Classification& report, const ConcreteModel* cluster) {
  // With a cluster the settings go to its marker, otherwise to the report's document. The family
  // file is never written here, though loading falls back to it.
  const auto document = cluster ? openMarker(report, *cluster) : openReport(report);
  XmlElement element(ensureChildElement(document->documentElement(), L"ClassificationSettings"));
  const XmlNode columns = ensureChildElement(element.node(), L"IncludedColumns");
  // The columns are replaced, so the stored list is exactly includedColumns.
  removeAllChildren(columns);
  for (const std::wstring& name : settings.includedColumns)
    XmlValue(appendChildElement(columns, L"Column")).setString(name);
  // The array lengths are those of settings' own buffers, and loading reads into buffers of the
  // same sizes.
  element.writeFloatArray(L"thresholds", settings.thresholds.data(), settings.thresholds.size());
  setText(element, L"timeColumn", settings.timeColumn);
  writeTimePeriod(element.node(), settings.period);
  element.writeBoolArray(L"severities", settings.severities.data(), settings.severities.size());
  element.ensureAttribute(L"useExhaustiveSearch").setBool(settings.useExhaustiveSearch);
  element.ensureAttribute(L"maxEvents").setLong(settings.maxEvents);
  element.ensureAttribute(L"sortBy").setLong(settings.sortBy);
  element.ensureAttribute(L"topmostMode").setLong(settings.topmostMode);
  element.ensureAttribute(L"maxRow2Export").setLong(settings.maxRow2Export);
  element.ensureAttribute(L"exportAndMail").setBool(settings.exportAndMail);
  element.ensureAttribute(L"maxEvents2Show").setLong(settings.maxEvents2Show);
  const XmlNode filters = ensureChildElement(element.node(), L"ClassificationFilters");
  // The filter element is emptied first, so a null filter stores none, and loading then reads it
  // back as null.
  removeAllChildren(filters);
  if (settings.filter) saveEventFilterClause(filters, settings.filter);
  document->save();
}

void XmlFamilyConfig::loadClassificationSettings(ClassificationSettings& settings, const Classification& report,
                                                 const ConcreteModel* cluster) {
  // The first document of the lookup order that has the element; the later ones are not opened.
  std::shared_ptr<XmlDocument> holder;
  XmlNode node;
  // Documents are opened only while no node has been found. holder keeps the document that owns
  // node alive for the reads below.
  auto consider = [&](std::shared_ptr<XmlDocument> document) {
    if (node) return;
    node = childElement(document->documentElement(), L"ClassificationSettings");
    if (node) holder = std::move(document);
  };
  // The lookup order is cluster marker, then report, then family file: the most specific stored
  // settings win.
  if (cluster) consider(openMarker(report, *cluster));
  if (!node) consider(openReport(report));
  if (!node) consider(openFamilyFile());
  if (!node) {
    // No document has the element, so every setting takes its default.
    settings.setDefaults();
    return;
  }
  const XmlElement element(node);
  settings.includedColumns.clear();
  for (const XmlNode& column : descendantElements(requireChildElement(node, L"IncludedColumns"), L"Column"))
    settings.includedColumns.push_back(XmlValue(column).getString());
  // Reads into the existing buffer, whose size sets how many values are taken.
  element.readFloatArray(L"thresholds", settings.thresholds.data(), settings.thresholds.size());
  settings.timeColumn = getText(element, L"timeColumn");
  readTimePeriod(node, settings.period);
  element.readBoolArray(L"severities", settings.severities.data(), settings.severities.size());
  settings.useExhaustiveSearch = element.attribute(L"useExhaustiveSearch").getBool();
  settings.maxEvents = element.attribute(L"maxEvents").getLong();
  settings.sortBy = element.attribute(L"sortBy").getLong();
  settings.topmostMode = element.attribute(L"topmostMode").getLong();
  // Reset before the lookup, so settings without a stored clause end up with no filter rather than
  // an earlier one.
  settings.filter = nullptr;
  if (const XmlNode filters = childElement(node, L"ClassificationFilters"))
    if (const XmlNode clause = childElement(filters, L"EventFilterClause")) {
      ModelColumns columns;
      // The model's columns are loaded only when a clause exists; the binder resolves the clause's
      // column names against them.
      serializer_->loadModelColumns(columns);
      settings.filter = loadEventFilterClause(clause, ModelColumnBinder(columns, nullptr));
    }
  // Defaults for files written before these attributes existed: 1000 rows, no mail, 500 events.
  settings.maxRow2Export = element.readLong(L"maxRow2Export", 1000);
  settings.exportAndMail = element.readBool(L"exportAndMail", false);
  settings.maxEvents2Show = element.readLong(L"maxEvents2Show", 500);
}

// ---- address lists, traffic type, mail, port lists ----

void XmlFamilyConfig::saveAddressLists(const CInterfaceChecker& checker) {
  const auto document = openFamilyFile();
  const XmlNode known = ensureChildElement(document->documentElement(), L"KnownInterfaces");
  saveAddressList(known, L"TrustedInterfaces", checker.trusted);
  saveAddressList(known, L"ExcludeInterfaces", checker.excluded);
  document->save();
}

void XmlFamilyConfig::loadAddressLists(CInterfaceChecker& checker) {
  const auto document = openFamilyFile();
  const XmlNode known = childElement(document->documentElement(), L"KnownInterfaces");
  // Without the element both lists stay exactly as the caller had them; they are not cleared.
  if (!known) return;
  // Read into copies, so an address that does not read leaves the caller's lists as they were.
  IPMatchList trusted = checker.trusted, excluded = checker.excluded;
  loadAddressList(known, L"TrustedInterfaces", trusted);
  loadAddressList(known, L"ExcludeInterfaces", excluded);
  // The lists are assigned only after both were read.
  checker.trusted = std::move(trusted);
  checker.excluded = std::move(excluded);
}

void XmlFamilyConfig::loadTrafficTypeConfig(TrafficTypeConfig& trafficType) {
  // Defaults first; each attribute present in the file then overrides one setting.
  trafficType.setDefaults();
  const auto document = openFamilyFile();
  const XmlNode node = childElement(document->documentElement(), L"TrafficTypeConfig");
  if (!node) return;
  const XmlElement element(node);
  if (!element.isAttributeMissing(L"TrafficType")) trafficType.setType(element.attribute(L"TrafficType").getLong());
  if (!element.isAttributeMissing(L"Column")) trafficType.column = getText(element, L"Column");
}

void XmlFamilyConfig::saveTrafficTypeConfig(const TrafficTypeConfig& trafficType) {
  const auto document = openFamilyFile();
  XmlElement element(ensureChildElement(document->documentElement(), L"TrafficTypeConfig"));
  element.ensureAttribute(L"TrafficType").setLong(trafficType.type);
  setText(element, L"Column", trafficType.column);
  document->save();
}

void XmlFamilyConfig::loadMailConfig(MailConfig& mail) {
  // Cleared first, so a file without MailConfig gives empty addresses rather than earlier ones.
  mail.clear();
  const auto document = openFamilyFile();
  const XmlNode node = childElement(document->documentElement(), L"MailConfig");
  if (!node) return;
  const XmlElement element(node);
  mail.MailFrom = element.readString(L"MailFrom", L"");
  mail.MailTo = element.readString(L"MailTo", L"");
  mail.MailSmtp = element.readString(L"MailSmtp", L"");
}

void XmlFamilyConfig::saveMailConfig(const MailConfig& mail) {
  const auto document = openFamilyFile();
  XmlElement element(ensureChildElement(document->documentElement(), L"MailConfig"));
  setText(element, L"MailFrom", mail.MailFrom);
  setText(element, L"MailTo", mail.MailTo);
  setText(element, L"MailSmtp", mail.MailSmtp);
  document->save();
}

void XmlFamilyConfig::loadDefaultPublicPorts(std::vector<std::wstring>& ports) {
  // An absent PreDefined element gives an empty list. Once PreDefined exists, its
  // DefaultPublicPorts child is required.
  ports.clear();
  const auto document = openFamilyFile();
  if (const XmlNode node = childElement(document->documentElement(), L"PreDefined"))
    readStringList(node, L"DefaultPublicPorts", L"string", ports);
}

void XmlFamilyConfig::loadDefaultKnownPorts(std::vector<std::wstring>& ports) {
  // The same rule holds for DefaultKnownPorts.
  ports.clear();
  const auto document = openFamilyFile();
  if (const XmlNode node = childElement(document->documentElement(), L"PreDefined"))
    readStringList(node, L"DefaultKnownPorts", L"string", ports);
}

}  // namespace orvane
