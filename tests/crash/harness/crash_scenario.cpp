/*
 * Builds a small model store, runs one named operation on it, and checks what the store holds
 * afterwards. useRoot points the data, config and registry locations under one folder, and prepare
 * fills it: the family Alpha made from a template, with two clusters, the report Weekly, a
 * training source, a report source, run records and generation-1 mail settings. runOperation opens
 * the tree, lets the operation plant its leftovers, calls arm, and only then runs the step that
 * gets cut. check reopens the tree and rejects leftover work files, a store neither wholly before
 * nor wholly after, changed user files, and passwords that do not match the keys in use. It ends
 * by renaming and deleting every family, so each check uses the store up. The list files that
 * leaveUsersLookalikes writes under root are read back by check.
 */
#include "crash_scenario.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>

#include "analysis/datasource/ado_connection_string.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/family_settings.h"
#include "analysis/store/file_system_model_tree.h"
#include "analysis/store/run_outcome_record.h"
#include "analysis/store/settings_paths.h"
#include "analysis/store/xml_family_config.h"
#include "platform/oleaut/utf8.h"
#include "platform/profile/profile_document.h"
#include "platform/win32/atomic_save.h"
#include "platform/win32/live_work_lock.h"

namespace orvane::crash_testing {
namespace {

namespace fs = std::filesystem;

// Set by useRoot. Fixed files such as the template, the weekly-run file and the lookalike lists
// live below it, and its parent holds the decoy and Alpha-away folders used by
// putDecoyAtAlphasPlace.
fs::path root;

// Every tree opened here, in prepare, runOperation and check, reads the Firewall folder under the
// models folder.
std::wstring typeFolder() { return getModelsFolder() + L"/Firewall"; }
fs::path templateFile() { return root / "template.xml"; }
// Written by prepare with the path of Weekly's results database for the second cluster; read back
// by weeklyResultsPath.
fs::path weeklyRunFile() { return root / "weekly-run.txt"; }

struct Login {
  const wchar_t* server;
  const wchar_t* login;
  const wchar_t* password;
};
// Generation 1 is saved by prepare and generation 2 by the credentials operations. describeSource
// prints server,login,password, which gives kAlpha's "source=s1,l1,p1" and "Weekly(w1,wl1,wp1)".
constexpr Login kFamilySource1{L"s1", L"l1", L"p1"}, kFamilySource2{L"s2", L"l2", L"p2"};
constexpr Login kReportSource{L"w1", L"wl1", L"wp1"}, kReportSource2{L"w2", L"wl2", L"wp2"};

// Each call makes a fresh MS SQL connection with the catalog Logs and the table Events, so no two
// saves share one connection object.
DataSourceDescription sqlSource(const Login& login) {
  DataSourceDescription d;
  d.variety = kSourceDatabase;
  auto c = std::make_shared<MsSQLConnString>();
  c->server = login.server;
  c->login = login.login;
  c->password = login.password;
  c->initialCatalog = L"Logs";
  d.connection = c;
  d.tableOrView = L"Events";
  return d;
}

// Each field is its prefix plus the generation. mail(L"1") is described as "mail=from1,to1,smtp1",
// which is kMail1.
MailConfig mail(const wchar_t* generation) {
  MailConfig m;
  m.MailFrom = std::wstring(L"from") + generation;
  m.MailTo = std::wstring(L"to") + generation;
  m.MailSmtp = std::wstring(L"smtp") + generation;
  return m;
}

// ---- what the checker sees ----

std::string describeSource(ModelFamily& family, bool training, const Classification* report) {
  DataSourceDescription d;
  // With training true this loads the family's source; otherwise it loads the source of the given
  // report. A failed load reads "none", and describeFamily then leaves the report's parentheses
  // out.
  if (!family.configuration().loadDataSource(d, training, !training, report)) return "none";
  auto* c = dynamic_cast<MsSQLConnString*>(d.connection.get());
  if (!c) return "other";
  return toUtf8(c->server + L"," + c->login + L"," + c->password);
}

std::string describePorts(FileSystemModelFamily& family) {
  CustomSchemaMap schemas;
  // Only the first custom schema is looked at. The template names /elsewhere/list.csv, yet Alpha's
  // expected line says ports=own: the property must be a string equal to this family's own file
  // path, and that file must exist.
  family.configuration().document()->loadCustomSchemas(getModelsFolder(), schemas);
  if (schemas.empty()) return "none";
  for (const auto& [key, value] : schemas.begin()->second)
    if (key == L"knownServicePorts") {
      const std::wstring own = family.folderPath() + L"/knownSevicePorts.csv";
      return value.vt() == VT_BSTR && value.bstr() == own && fs::exists(own) ? "own" : "other";
    }
  return "unset";
}

bool namesUsersFolder(const std::wstring& problem);

// One line per family: its name, its cluster count, each report with its own source in
// parentheses, the family source and the ports state. The first problem that is not about a user
// folder is appended, so that line can never match an expected one.
std::string describeFamily(FileSystemModelFamily& family) {
  std::string text = toUtf8(family.name()) + " clusters=" + std::to_string(family.modelCount()) + " reports=";
  for (auto it = family.classificationsBegin(); it != family.classificationsEnd(); ++it) {
    text += toUtf8(it->first);
    const std::string own = describeSource(family, false, it->second.get());
    if (own != "none") text += "(" + own + ")";
    text += ";";
  }
  text += " source=" + describeSource(family, true, nullptr) + " ports=" + describePorts(family);
  for (const std::wstring& problem : family.problems())
    if (!namesUsersFolder(problem)) return text + " problems=" + toUtf8(problem);
  return text;
}

std::string describeMail() {
  MailConfig m;
  m.loadFromIni();
  return "mail=" + toUtf8(m.MailFrom + L"," + m.MailTo + L"," + m.MailSmtp);
}

// The number of sections in the credentials file. check compares it with the credential keys the
// families use.
std::size_t credentialEntries() {
  return ProfileDocument::load(getCredentialsFilePath()).sectionNames().size();
}

// ---- the store before and after each operation ----

const std::string kAlpha =
    "Alpha clusters=2 reports=Report1;Weekly(w1,wl1,wp1); source=s1,l1,p1 ports=own";
// Alpha and the mail as prepare leaves them. check takes {kAlpha, kMail1} as the "before" store of
// every operation.
const std::string kMail1 = "mail=from1,to1,smtp1";

// runOperation calls prepareCut before arm, so its file calls are neither counted nor cut; only
// run is. check accepts either before or after as a whole.
struct Operation {
  std::function<void(FileSystemSimpleModelTree&)> prepareCut;  // before arming (may be empty)
  std::function<void(FileSystemSimpleModelTree&)> run;
  std::vector<std::string> after;  // the families after the whole operation, then the mail
};

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // Replaces the first match only. If from is missing, find gives npos and replace throws
  // std::out_of_range. For example, "clusters=2" becomes "clusters=3" for create-cluster.
  text.replace(text.find(from), from.size(), to);
  return text;
}

// Plants what cut work leaves in Alpha: a stray cluster file, a half-written work file beside it,
// the folder Lost of a cut report creation with its intent record, and a journal in Weekly. The
// deletions must meet these leftovers and still end whole.
void leaveWhatInterruptedWorkLeaves(FileSystemSimpleModelTree& tree) {
  const fs::path folder(familyOf(tree, L"Alpha").folderPath());
  writeFile(folder / "cluster-0F0E0D0C-0B0A-0908-0706-050403020100.xml", "<MiningModel/>");
  writeFile(folder / ".cluster-0F0E0D0C-0B0A-0908-0706-050403020100.xml.Ab12Cd", "half");
  // A creation of the report "Lost" cut after it made its folder: its record names it.
  fs::create_directories(folder / "Lost");
  // This record sits in the tree folder, not in Alpha's folder. Its operation is create-report, so
  // putDecoyAtAlphasPlace does not take it for a started deletion.
  writeFile(fs::path(tree.folder()) / ".Alpha.0F0E0D0C-0B0A-0908-0706-050403020100.intent",
            "[Intent]\noperation=create-report\nfamily=Alpha\nfrom=Lost\n");
  writeFile(folder / "Weekly" / "cluster-0F0E0D0C-0B0A-0908-0706-050403020100.mdb-journal", "journal");
}

// ---- files of the user's named like the store's: every start leaves them as they are ----

fs::path usersFilesList() { return root / "users-files.txt"; }
fs::path liveFilesList() { return root / "live-cluster-files.txt"; }
fs::path lookalikesBefore() { return root / "lookalikes-before.txt"; }

// The path of a file in the models folder as the lists keep it (through a link, as the store
// reaches it).
std::string inModelsFolder(const fs::path& path) { return path.lexically_relative(fs::path(getModelsFolder())).string(); }

std::map<std::string, std::string> usersLookalikes();

// Files and folders of the user's beside the clusters' own, named like them: a file manager's
// copy of the cluster Delete Cluster takes (and of its folder), a name with a '*' left by a shell
// loop, the live cluster's name in other letters, notes; and extra, in Alpha's folder. Their
// paths are kept for the check, and those of the live cluster's own files.
void leaveUsersLookalikes(FileSystemSimpleModelTree& tree, const std::vector<std::string>& extra) {
  ModelFamily& alpha = familyOf(tree, L"Alpha");
  const fs::path folder(alpha.folderPath());
  // The first cluster is the one delete-cluster takes; the second stays live.
  const std::string deleted = toUtf8((*alpha.modelsBegin())->clusterGUID());
  const std::string live = toUtf8((*std::next(alpha.modelsBegin()))->clusterGUID());
  std::string otherCase = live;
  // Lowercasing gives a name that differs from the live cluster's own file only in letter case.
  for (char& c : otherCase) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::vector<std::string> names = extra;
  for (const std::string& name : {"cluster-" + deleted + " (copy).xml", std::string("cluster-*.xml"),
                                  "cluster-" + otherCase + ".xml", "CLUSTER-" + deleted + ".OUTCOME",
                                  std::string("cluster-notes.txt"), "cluster-" + deleted + " (copy)/cluster-notes.txt",
                                  "Weekly/cluster-" + deleted + " (copy).mdb"})
    names.push_back(name);
  // Paths are kept relative to the models folder, so reading them back goes through the same link
  // the store uses.
  std::ofstream users(usersFilesList(), std::ios::binary);
  for (const std::string& name : names) {
    writeFile(folder / name, "the user's " + name);
    users << inModelsFolder(folder / name) << "\n";
  }
  std::ofstream own(liveFilesList(), std::ios::binary);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().filename().string().find("-" + live + ".") != std::string::npos)
      own << inModelsFolder(entry.path()) << "\n";
  // Both lists are closed, and so flushed, before usersLookalikes reads them from disk for the
  // snapshot below.
  own.close();
  users.close();
  std::ofstream before(lookalikesBefore(), std::ios::binary);
  // Each entry is a path line, a size line, the raw bytes, then a newline. The size lets the bytes
  // hold newlines of their own.
  for (const auto& [path, bytes] : usersLookalikes()) before << path << "\n" << bytes.size() << "\n" << bytes << "\n";
}

std::vector<std::string> listedIn(const fs::path& list) {
  // A missing list opens as a failed stream and gives no paths. That is how the check sees nothing
  // for operations that planted no lookalikes.
  std::vector<std::string> paths;
  std::ifstream in(list, std::ios::binary);
  for (std::string path; std::getline(in, path);) paths.push_back(path);
  return paths;
}

// The bytes of every file leaveUsersLookalikes listed, by path ("<gone>" for one that is not
// there); none when it did not run.
std::map<std::string, std::string> usersLookalikes() {
  std::map<std::string, std::string> files;
  for (const fs::path& list : {usersFilesList(), liveFilesList()})
    for (const std::string& path : listedIn(list)) {
      const fs::path file = fs::path(getModelsFolder()) / path;
      std::ifstream in(file, std::ios::binary);
      files[path] = fs::exists(file) ? std::string(std::istreambuf_iterator<char>(in), {}) : "<gone>";
    }
  return files;
}

// True when the problem names a folder of the user's that leaveUsersLookalikes made: every start
// says it keeps it.
bool namesUsersFolder(const std::wstring& problem) {
  const std::string line = toUtf8(problem);
  for (const std::string& path : listedIn(usersFilesList())) {
    const fs::path folder = (fs::path(getModelsFolder()) / path).parent_path();
    // A problem counts as the user's only when it starts with "<folder>: " for a folder of a
    // listed file and says "no record".
    if (line.rfind(folder.string() + ": ", 0) == 0 && line.find("no record") != std::string::npos) return true;
  }
  return false;
}

// The user's files and the live cluster's, as they were before the operation; then the user's
// are removed (with the folders they leave empty) so that the model can be deleted whole.
std::string usersLookalikesProblem() {
  std::map<std::string, std::string> before;
  std::ifstream kept(lookalikesBefore(), std::ios::binary);
  std::string path;
  std::size_t size = 0;
  // The loop reads back the snapshot format: a path line, then a size. The get after the size
  // skips its newline, and the get after the bytes skips the trailing one.
  while (std::getline(kept, path) && kept >> size) {
    kept.get();
    std::string bytes(size, '\0');
    kept.read(bytes.data(), static_cast<std::streamsize>(size));
    kept.get();
    before[path] = bytes;
  }
  if (usersLookalikes() != before) {
    // Returns the first file whose bytes differ from the snapshot; a file that went away reads
    // "<gone>".
    for (const auto& [file, bytes] : usersLookalikes())
      if (before[file] != bytes) return "'" + file + "' of the user's or of a live cluster is not as it was: " + bytes;
  }
  for (const std::string& path : listedIn(usersFilesList())) {
    const fs::path file = fs::path(getModelsFolder()) / path;
    fs::remove(file);
    // A folder left empty goes too, unless a .cln file of the same name sits beside it. Without
    // this, the "2025" folder would keep renameAndDeleteEverything from finding the tree empty.
    if (fs::is_empty(file.parent_path()) && !fs::exists(file.parent_path().string() + ".cln"))
      fs::remove(file.parent_path());
  }
  return {};
}

const std::map<std::string, Operation>& operations() {
  static const std::map<std::string, Operation> table{
      {"credentials",
       {{},
        [](FileSystemSimpleModelTree& tree) {
          // The trailing true,false save the family's training source, as opposed to a report's
          // source below.
          familyOf(tree, L"Alpha").configuration().saveDataSource(sqlSource(kFamilySource2), true, false);
        },
        {replaced(kAlpha, "source=s1,l1,p1", "source=s2,l2,p2"), kMail1}}},
      {"report-credentials",
       {{},
        [](FileSystemSimpleModelTree& tree) {
          ModelFamily& alpha = familyOf(tree, L"Alpha");
          const Classification& weekly = *alpha.findClassification(L"Weekly")->second;
          alpha.configuration().saveDataSource(sqlSource(kReportSource2), false, true, &weekly);
        },
        {replaced(kAlpha, "Weekly(w1,wl1,wp1)", "Weekly(w2,wl2,wp2)"), kMail1}}},
      {"mail", {{}, [](FileSystemSimpleModelTree&) { mail(L"2").saveToIni(); }, {kAlpha, "mail=from2,to2,smtp2"}}},
      {"create-family",
       {{},
        [](FileSystemSimpleModelTree& tree) { tree.createModel(L"Beta"); },
        {kAlpha, "Beta clusters=0 reports=Report1; source=none ports=none", kMail1}}},
      {"create-from-type",
       {{},
        [](FileSystemSimpleModelTree& tree) { tree.createModelFromFile(L"Beta", templateFile().wstring()); },
        {kAlpha, "Beta clusters=0 reports=Report1; source=none ports=own", kMail1}}},
      {"rename-family",
       {{},
        [](FileSystemSimpleModelTree& tree) {
          // A refused rename throws. Otherwise the untouched store would pass check as "before",
          // and the refusal would go unseen.
          if (!tree.renameModel(tree.find(L"Alpha"), L"Gamma").renamed()) throw std::runtime_error("rename refused");
        },
        {replaced(kAlpha, "Alpha", "Gamma"), kMail1}}},
      {"delete-family",
       {leaveWhatInterruptedWorkLeaves, [](FileSystemSimpleModelTree& tree) { tree.deleteModel(tree.find(L"Alpha")); },
        {kMail1}}},
      {"create-report",
       {[](FileSystemSimpleModelTree& tree) { leaveUsersLookalikes(tree, {"2025/cluster-notes.txt"}); },
        [](FileSystemSimpleModelTree& tree) { familyOf(tree, L"Alpha").createClassification(L"Monthly"); },
        {replaced(kAlpha, "reports=", "reports=Monthly;"), kMail1}}},
      {"rename-report",
       {{},
        [](FileSystemSimpleModelTree& tree) {
          ModelFamily& alpha = familyOf(tree, L"Alpha");
          // renameClassification signals a refusal through its bool result; it is turned into an
          // exception, as for rename-family.
          if (!alpha.renameClassification(alpha.findClassification(L"Weekly"), L"Daily"))
            throw std::runtime_error("rename refused");
        },
        {replaced(kAlpha, "Report1;Weekly(w1,wl1,wp1);", "Daily(w1,wl1,wp1);Report1;"), kMail1}}},
      {"delete-report",
       {leaveWhatInterruptedWorkLeaves,
        [](FileSystemSimpleModelTree& tree) {
          ModelFamily& alpha = familyOf(tree, L"Alpha");
          alpha.deleteClassification(alpha.findClassification(L"Weekly"));
        },
        {replaced(kAlpha, "Weekly(w1,wl1,wp1);", ""), kMail1}}},
      {"create-cluster",
       {{},
        [](FileSystemSimpleModelTree& tree) {
          auto definition = std::make_shared<SingleCluster>();
          // A udp cluster, unlike prepare's tcp one; the expected line only counts clusters.
          definition->values.emplace(L"proto", Variant(std::wstring(L"udp")));
          familyOf(tree, L"Alpha").createCluster(definition, L"");
        },
        {replaced(kAlpha, "clusters=2", "clusters=3"), kMail1}}},
      {"delete-cluster",
       {[](FileSystemSimpleModelTree& tree) { leaveUsersLookalikes(tree, {}); },
        [](FileSystemSimpleModelTree& tree) {
          ModelFamily& alpha = familyOf(tree, L"Alpha");
          // This deletes the first cluster, the one carrying prepare's run records and the copies
          // that leaveUsersLookalikes names.
          alpha.deleteCluster(alpha.modelsBegin());
        },
        {replaced(kAlpha, "clusters=2", "clusters=1"), kMail1}}},
  };
  return table;
}

// The deletions with the family's folder on another disk (the test lays it out): the same
// operations, under a name of their own.
const char* const kLinked = "-linked";
const char* const kMounted = "-mounted";

// Strictly longer, so that a bare "-linked" is not taken as a suffix.
bool endsWith(const std::string& text, const std::string& end) {
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Drops -linked or -mounted only from names starting with delete- or create-report;
// "delete-report-mounted", for example, runs as "delete-report". Names missing from the table
// throw.
const Operation& operationNamed(const std::string& name) {
  std::string plain = name;
  for (const std::string end : {kLinked, kMounted})
    if (endsWith(name, end) && (plain.rfind("delete-", 0) == 0 || plain.rfind("create-report", 0) == 0))
      plain = name.substr(0, name.size() - end.size());
  const auto it = operations().find(plain);
  if (it == operations().end()) throw std::runtime_error("unknown operation " + name);
  return it->second;
}

// The families in the tree's order, then the mail. Equality with the expected lists relies on that
// order, such as Alpha before Beta.
std::vector<std::string> describeStore(FileSystemSimpleModelTree& tree) {
  std::vector<std::string> lines;
  for (auto it = tree.begin(); it != tree.end(); ++it)
    lines.push_back(describeFamily(static_cast<FileSystemModelFamily&>(*it->second)));
  lines.push_back(describeMail());
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text;
}

// Every file below folder with its bytes.
std::map<std::string, std::string> filesBelow(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  return files;
}

// Every family renames and deletes, and nothing of them stays behind; a family whose folder is
// a link to another disk loses only the link, and what it led to stays whole.
std::string renameAndDeleteEverything(FileSystemSimpleModelTree& tree) {
  std::vector<std::wstring> names;
  // The names are taken first, because renaming and deleting change the tree being iterated.
  for (auto it = tree.begin(); it != tree.end(); ++it) names.push_back(it->first);
  for (const std::wstring& name : names) {
    if (!tree.renameModel(tree.find(name), name + L"Z").renamed()) return "cannot rename " + toUtf8(name);
    if (!tree.renameModel(tree.find(name + L"Z"), name).renamed()) return "cannot rename " + toUtf8(name) + " back";
    const fs::path folder = fs::path(tree.folder()) / name;
    // The link's target is resolved before the deletion; once the link is gone it could no longer
    // be resolved.
    const fs::path linked = fs::is_symlink(folder) ? fs::canonical(folder) : fs::path();
    const std::map<std::string, std::string> behind = linked.empty() ? decltype(filesBelow(linked)){} : filesBelow(linked);
    tree.deleteModel(tree.find(name));
    // After the deletion, the far folder must still be a directory with the same files and bytes.
    if (!linked.empty() && (!fs::is_directory(linked) || filesBelow(linked) != behind))
      return "the folder " + linked.string() + " behind a deleted link changed";
  }
  std::string left;
  // Any entry below the tree folder, including an empty folder, counts as left behind.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::path(tree.folder())))
    left += " " + entry.path().string();
  if (!left.empty()) return "after deleting every family the folder still holds" + left;
  if (credentialEntries() != 0) return "passwords stay after deleting every family";
  return {};
}

// A family whose folder is a mount point neither renames nor deletes: each refuses, saying why
// for the deletion, and leaves it as it was.
std::string refusalsOfMountedFamilies(FileSystemSimpleModelTree& tree) {
  const std::vector<std::string> before = describeStore(tree);
  std::vector<std::wstring> names;
  for (auto it = tree.begin(); it != tree.end(); ++it) names.push_back(it->first);
  for (const std::wstring& name : names) {
    // A rename that succeeds fails the check at once.
    if (tree.renameModel(tree.find(name), name + L"Z").renamed()) return "a family on a mount point was renamed";
    try {
      tree.deleteModel(tree.find(name));
      return "a family on a mount point was deleted";
    } catch (const std::exception& e) {
      // A refusal counts only if its message names the mount point; any other exception is
      // reported as a wrong refusal.
      if (std::string(e.what()).find("mount point") == std::string::npos)
        return std::string("the deletion of a family on a mount point refused: ") + e.what();
    }
  }
  // A fresh tree reads the disk again, so changes left there are seen rather than only the first
  // tree's memory.
  FileSystemSimpleModelTree again(tree.folder());
  if (!again.problems().empty()) return "after the refusals the store has problems: " + toUtf8(again.problems().front());
  if (describeStore(again) != before) return "the refusals changed the store:\n" + joined(describeStore(again));
  return {};
}

// The files in the family's folder and its reports' of a cluster the family no longer has: what a
// deletion of it, cut, must not leave behind (once the next start has repaired the store).
std::string filesOfDeletedClusters(ModelFamily& family) {
  std::set<std::string> clusters;
  for (auto it = family.modelsBegin(); it != family.modelsEnd(); ++it) clusters.insert(toUtf8((*it)->clusterGUID()));
  std::vector<fs::path> folders{fs::path(family.folderPath())};
  for (auto it = family.classificationsBegin(); it != family.classificationsEnd(); ++it)
    folders.emplace_back(static_cast<const FileSystemClassification&>(*it->second).folderPath());
  std::string left;
  for (const fs::path& folder : folders)
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      const std::string file = entry.path().filename().string();
      if (file.rfind("cluster-", 0) != 0) continue;
      // "cluster-" is 8 characters long, so "cluster-ABC.xml" gives "ABC". A name without a dot
      // gives the rest of the name. Only the top level of each folder is read.
      const std::string guid = file.substr(8, file.find('.') - 8);
      if (!clusters.count(guid)) left += " " + entry.path().string();
    }
  return left.empty() ? std::string() : "files of a deleted cluster stay:" + left;
}

}  // namespace

void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // Parent folders are made first, so callers can write deep paths such as "Weekly/…" in one call.
  std::ofstream(path, std::ios::binary) << text;
}

std::string cutSaveLeftBelow(const fs::path& folder) {
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::wstring name = entry.path().filename().wstring();
    // A file counts if its name is a save's temporary name or an owner lock's name.
    if (!savedFileOfTemporary(name).empty() || isOwnerLockName(name))
      return "a work file of a cut save stays: " + entry.path().string();
  }
  return {};
}

ModelFamily& familyOf(FileSystemSimpleModelTree& tree, const wchar_t* name) {
  const auto position = tree.find(name);
  // A missing family throws, so no caller dereferences the tree's end.
  if (position == tree.end()) throw std::runtime_error("no family " + toUtf8(name));
  return *position->second;
}

void useRoot(const std::string& folder) {
  // The path is made absolute because the store's documents hold absolute paths.
  root = fs::absolute(folder);
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  ::setenv("ORVANE_REGISTRY", (root / "registry.ini").c_str(), 1);
}

void prepare() {
  const fs::path models(getModelsFolder());
  writeFile(models / "Scripts" / "ports.wsc", "<component/>");
  writeFile(templateFile(),
            "<MiningModel typeName=\"Firewall Traffic\"><CustomSchemas><CustomSchema progId=\"Scripts/ports.wsc\">"
            "<Properties name=\"knownServicePorts\" vt=\"8\">/elsewhere/list.csv</Properties>"
            "</CustomSchema></CustomSchemas></MiningModel>");
  FileSystemSimpleModelTree tree(typeFolder());
  // Alpha is made from the template, which names its ports script by a path relative to the models
  // folder.
  ModelFamily& alpha = *tree.createModelFromFile(L"Alpha", templateFile().wstring())->second;
  alpha.createCluster(nullptr, L"Other");
  auto definition = std::make_shared<SingleCluster>();
  definition->values.emplace(L"proto", Variant(std::wstring(L"tcp")));
  alpha.createCluster(definition, L"");
  const Classification& weekly = *alpha.createClassification(L"Weekly")->second;
  // Records the results database of the second cluster in Weekly, for weeklyResultsPath.
  writeFile(weeklyRunFile(), toUtf8(clusterDatabasePath(
                                 static_cast<const FileSystemClassification&>(weekly).folderPath(),
                                 **std::next(alpha.modelsBegin()))));
  alpha.configuration().saveDataSource(sqlSource(kFamilySource1), true, false);
  alpha.configuration().saveDataSource(sqlSource(kReportSource), false, true, &weekly);
  // The records of the last runs on the cluster Delete Cluster takes: they go with it.
  RunOutcomeRecord record;
  record.run = L"run-of-the-first-cluster";
  record.status = RunStatus::Failed;
  record.details = L"No data found";
  saveTrainingOutcome(**alpha.modelsBegin(), record);
  saveAnalyzeOutcome(weekly, **alpha.modelsBegin(), record);
  // Without saved mail settings no check could match kMail1, so the failure throws here.
  if (!mail(L"1").saveToIni()) throw std::runtime_error("cannot save the mail settings");
}

std::wstring weeklyResultsPath() {
  std::ifstream in(weeklyRunFile());
  std::string path;
  // Only the first line is read; writeFile wrote just the path, with no newline.
  std::getline(in, path);
  return fromUtf8(path);
}

bool putDecoyAtAlphasPlace() {
  // Before its intent record (or the record's work file) a deletion has taken nothing yet, and
  // what is at the place when it begins is what it deletes. A whole record of other work (the
  // cut creation leaveWhatInterruptedWorkLeaves plants) says nothing of the deletion.
  const auto ofOtherWork = [](const fs::path& record) {
    std::ifstream in(record, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    const std::size_t at = text.find("operation=");
    // 17 is the length of "operation=delete-". A record with no "operation=" at all does not count
    // as other work, so it counts as begun.
    return at != std::string::npos && text.compare(at, 17, "operation=delete-") != 0;
  };
  bool begun = false;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(typeFolder())))
    begun = begun || (entry.path().filename().string().find(".intent") != std::string::npos && !ofOtherWork(entry.path()));
  if (!begun) return false;
  const fs::path alpha = fs::path(typeFolder()) / "Alpha", decoy = root.parent_path() / "decoy";
  // For a link, only the link is re-pointed and the decoy stays where it is. For a folder, Alpha
  // moves to Alpha-away and the decoy takes its place.
  if (fs::is_symlink(alpha)) {
    fs::remove(alpha);
    fs::create_directory_symlink(decoy, alpha);
    return true;
  }
  if (fs::exists(alpha)) fs::rename(alpha, root.parent_path() / "Alpha-away");
  fs::rename(decoy, alpha);
  return true;
}

std::vector<std::string> operationNames() {
  // Only the table's names, in map order; the -linked and -mounted variants are not listed.
  std::vector<std::string> names;
  for (const auto& [name, operation] : operations()) names.push_back(name);
  return names;
}

void runOperation(const std::string& name, void (*arm)()) {
  const Operation& operation = operationNamed(name);
  FileSystemSimpleModelTree tree(typeFolder());
  // The tree is opened and leftovers planted before arm, so none of their calls are counted or
  // cut. arm is always called and must not be null.
  if (operation.prepareCut) operation.prepareCut(tree);
  arm();
  operation.run(tree);
}

std::string check(const std::string& name) {
  const Operation& operation = operationNamed(name);
  FileSystemSimpleModelTree tree(typeFolder());
  // The first problem that is not about a user folder fails the check.
  for (const std::wstring& problem : tree.problems())
    if (!namesUsersFolder(problem)) return "the store opened with problems: " + toUtf8(problem);
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(tree.folder())))
    if (entry.path().extension() == ".intent") return "an intent record stays: " + entry.path().string();
  if (const std::string left = cutSaveLeftBelow(fs::path(tree.folder())); !left.empty()) return left;

  // A leftover ".credentials.ini." file in the settings folder is a work file of a cut credentials
  // save.
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(getSettingsFolder())))
    if (entry.path().filename().string().rfind(".credentials.ini.", 0) == 0)
      return "a temporary file of a cut credentials save stays: " + entry.path().string();

  const std::vector<std::string> found = describeStore(tree);
  const std::vector<std::string> before{kAlpha, kMail1};
  // Only the whole before or the whole after store passes; any mix of the two fails.
  if (found != before && found != operation.after)
    return "the store is neither as before nor as after '" + name + "':\n" + joined(found) + "before:\n" +
           joined(before) + "after:\n" + joined(operation.after);

  if (const std::string users = usersLookalikesProblem(); !users.empty()) return users;
  if (name.rfind("delete-cluster", 0) == 0)
    if (const std::string left = filesOfDeletedClusters(familyOf(tree, L"Alpha")); !left.empty()) return left;

  // The keys in use are summed over every family. An orphan password or a missing one makes the
  // count differ from the file's sections.
  std::size_t keysInUse = 0;
  for (auto it = tree.begin(); it != tree.end(); ++it)
    keysInUse += static_cast<XmlFamilyConfig&>(it->second->configuration()).credentialKeysInUse().size();
  if (credentialEntries() != keysInUse)
    return "the credentials file holds " + std::to_string(credentialEntries()) + " entries for " +
           std::to_string(keysInUse) + " passwords in use";
  // This step is destructive: it deletes every family, or for mounted layouts checks that each
  // refuses.
  return endsWith(name, kMounted) ? refusalsOfMountedFamilies(tree) : renameAndDeleteEverything(tree);
}

}  // namespace orvane::crash_testing
