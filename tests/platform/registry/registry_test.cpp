/*
 * Tests a Registry kept as a text file of bracketed key sections and quoted values. Each test gets
 * a fresh scratch folder, and every call to registry() builds a new Registry over the same file,
 * so a later call sees only what earlier calls wrote to disk. The tests cover round trips with
 * names compared ignoring case, refused paths, the key-depth limit, damaged or hand-written files,
 * several processes writing at once, and how the default file path comes from the environment.
 */
#include "platform/registry/registry.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using testing::ScratchFolder;
using Names = std::vector<std::wstring>;

// Each registry() call returns a separate Registry over the same file, so reading through a second
// one proves that a change reached the file and was not just held in memory.
class RegistryFile : public ::testing::Test {
 protected:
  std::wstring file() const { return dir_.wide("registry.ini"); }
  Registry registry() const { return Registry(file()); }
  ScratchFolder dir_;
};

TEST_F(RegistryFile, KeysAndValuesRoundTripThroughTheFile) {
  const RegistryKey orvane =
      registry().root(RootKey::CurrentUser).createKey(L"Software\\Tarrowind, Inc.\\Orvane");
  orvane.setString(L"ModelsFolder", L"/home/ann/My \"Models\"\\x");
  // An empty value name is the key's default value and is written as @ in the file; the newline is
  // stored as the two characters \n, which keeps the entry on one line.
  orvane.setString(L"", L"default text\nsecond line");
  // Written as dword: followed by eight hex digits, so 42 appears as dword:0000002a.
  orvane.setDword(L"Count", 42);
  registry().root(RootKey::ClassesRoot).createKey(L"Orvane.Model\\CLSID").setString(L"", L"{1234}");
  // Creating a nested key also creates each missing parent, and each one gets its own section even
  // when it holds no values.
  registry().root(RootKey::LocalMachine).createKey(L"Software\\Empty");

  // A fresh Registry over the same file sees everything, names compared ignoring case.
  const Registry again = registry();
  const auto key = again.root(RootKey::CurrentUser).openKey(L"SOFTWARE\\tarrowind, inc.\\ORVANE");
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->path(), L"Software\\Tarrowind, Inc.\\Orvane");
  EXPECT_EQ(key->getString(L"modelsfolder"), L"/home/ann/My \"Models\"\\x");
  EXPECT_EQ(key->getString(L""), L"default text\nsecond line");
  EXPECT_EQ(key->getDword(L"COUNT"), 42u);
  // The names come back in sorted order, with the default value's empty name first.
  EXPECT_EQ(key->valueNames(), (Names{L"", L"Count", L"ModelsFolder"}));
  EXPECT_EQ(again.root(RootKey::ClassesRoot).openKey(L"orvane.model\\clsid")->getString(L""), L"{1234}");
  EXPECT_TRUE(again.root(RootKey::LocalMachine).openKey(L"Software\\Empty").has_value());
  // Sections are ordered by root and then by path, and each ends with a blank line. Quotes and
  // backslashes inside strings are escaped with a backslash.
  EXPECT_EQ(dir_.read("registry.ini"),
            "[HKEY_CLASSES_ROOT\\Orvane.Model]\n\n"
            "[HKEY_CLASSES_ROOT\\Orvane.Model\\CLSID]\n@=\"{1234}\"\n\n"
            "[HKEY_CURRENT_USER\\Software]\n\n"
            "[HKEY_CURRENT_USER\\Software\\Tarrowind, Inc.]\n\n"
            "[HKEY_CURRENT_USER\\Software\\Tarrowind, Inc.\\Orvane]\n"
            "@=\"default text\\nsecond line\"\n"
            "\"Count\"=dword:0000002a\n"
            "\"ModelsFolder\"=\"/home/ann/My \\\"Models\\\"\\\\x\"\n\n"
            "[HKEY_LOCAL_MACHINE\\Software]\n\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Empty]\n\n");
}

// The umask is cleared so that folders would be open to everyone if creation followed it; the test
// expects exactly owner read, write and execute on both created folders.
TEST_F(RegistryFile, AFolderMadeForTheFileIsTheOwnersOnlyWhateverTheUmask) {
  const mode_t previous = ::umask(0);
  Registry(dir_.wide("config/orvane/registry.ini")).root(RootKey::CurrentUser).createKey(L"Software");
  ::umask(previous);
  for (const char* folder : {"config", "config/orvane"})
    EXPECT_EQ(std::filesystem::status(dir_.path() / folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all)
        << folder;
}

TEST_F(RegistryFile, MissingKeysAndValuesReadAsNothing) {
  const RegistryKey user = registry().root(RootKey::CurrentUser);
  EXPECT_FALSE(user.openKey(L"Software\\Nothing").has_value());
  EXPECT_FALSE(user.queryValue(L"x").has_value());
  EXPECT_EQ(user.getString(L"x", L"fallback"), L"fallback");
  EXPECT_EQ(user.getDword(L"x", 7), 7u);
  EXPECT_TRUE(user.subkeyNames().empty());
  // Lookups on a registry whose file does not exist must not create the file.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "registry.ini"));  // reading creates nothing
  const RegistryKey key = user.createKey(L"Software\\Orvane");
  key.setDword(L"n", 1);
  // A dword value is not converted to text, so getString falls back.
  EXPECT_EQ(key.getString(L"n", L"not text"), L"not text");
  key.setString(L"N", L"now text");  // replaces the number, keeps the first spelling
  EXPECT_EQ(key.getString(L"n"), L"now text");
  EXPECT_EQ(key.valueNames(), Names{L"n"});
}

TEST_F(RegistryFile, DeletingKeysTakesTheirSubtree) {
  const RegistryKey classes = registry().root(RootKey::ClassesRoot);
  classes.createKey(L"CLSID\\{A}\\InprocServer32").setString(L"", L"/usr/lib/liba.so");
  classes.createKey(L"CLSID\\{B}");
  EXPECT_EQ(classes.openKey(L"clsid")->subkeyNames(), (Names{L"{A}", L"{B}"}));
  // Deletion matches names ignoring case and returns true only when the key existed, so the second
  // call returns false. The key's subkeys go with it.
  EXPECT_TRUE(classes.deleteKey(L"CLSID\\{a}"));
  EXPECT_FALSE(classes.deleteKey(L"CLSID\\{A}"));
  EXPECT_FALSE(classes.openKey(L"CLSID\\{A}\\InprocServer32").has_value());
  EXPECT_EQ(classes.openKey(L"CLSID")->subkeyNames(), Names{L"{B}"});

  const RegistryKey b = *classes.openKey(L"CLSID\\{B}");
  // An empty path deletes the key itself. Writes through the handle then throw runtime_error,
  // while deleting a root this way is refused with invalid_argument.
  EXPECT_TRUE(b.deleteKey(L""));
  EXPECT_FALSE(b.exists());
  EXPECT_THROW(b.setString(L"x", L"y"), std::runtime_error);  // the key is gone
  EXPECT_THROW(classes.deleteKey(L""), std::invalid_argument);
}

TEST_F(RegistryFile, DeletingValues) {
  const RegistryKey key = registry().root(RootKey::CurrentUser).createKey(L"K");
  key.setString(L"a", L"1");
  key.setString(L"", L"default");
  EXPECT_TRUE(key.deleteValue(L"A"));
  EXPECT_FALSE(key.deleteValue(L"a"));
  EXPECT_EQ(key.valueNames(), Names{L""});
}

TEST_F(RegistryFile, BadPathsAreRefused) {
  const RegistryKey user = registry().root(RootKey::CurrentUser);
  // Refused paths: a leading backslash, an empty name between two backslashes, and a line break. A
  // single trailing backslash is accepted and dropped.
  for (const wchar_t* bad : {L"\\Software", L"a\\\\b", L"line\nbreak"}) {
    EXPECT_THROW(user.createKey(bad), std::invalid_argument) << bad;
  }
  EXPECT_EQ(user.createKey(L"Software\\").path(), L"Software");
  // The string holds an embedded NUL, which a value may not contain.
  EXPECT_THROW(user.setString(L"x", std::wstring(L"a\0b", 3)), std::invalid_argument);
}

// The path of a key depth names deep: "k\\k\\...".
std::wstring deepKeyPath(std::size_t depth) {
  std::wstring path = L"k";
  // For depth 3, the loop runs for i = 1 and 2 and gives "k\k\k"; a depth of 0 or 1 gives just
  // "k".
  for (std::size_t i = 1; i < depth; ++i) path += L"\\k";
  return path;
}

// A file with one section a million keys deep must produce a line-numbered error naming the depth
// limit. It must not exhaust the stack, and the file must be left byte for byte as it was.
TEST_F(RegistryFile, KeysDeeperThanTheRegistryAllowsAreRefusedWithoutExhaustingTheStack) {
  std::string deep = "[HKEY_CURRENT_USER";
  for (int i = 0; i < 1'000'000; ++i) deep += "\\k";
  deep += "]\n";
  dir_.write("registry.ini", deep);
  const RegistryKey user = registry().root(RootKey::CurrentUser);
  try {
    user.openKey(L"k");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("line 1: A registry key may lie at most 512 keys below its root"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(dir_.read("registry.ini"), deep);

  std::filesystem::remove(dir_.path() / "registry.ini");
  // The same limit applies to paths passed in: exactly kMaxRegistryKeyDepth keys is accepted and
  // round-trips, while one more key, whether given in a path or added under the deepest key, is
  // invalid_argument.
  EXPECT_THROW(user.createKey(deepKeyPath(1'000'000)), std::invalid_argument);
  const RegistryKey deepest = user.createKey(deepKeyPath(kMaxRegistryKeyDepth));
  deepest.setDword(L"n", 1);
  EXPECT_EQ(registry().root(RootKey::CurrentUser).openKey(deepKeyPath(kMaxRegistryKeyDepth))->getDword(L"n"), 1u);
  EXPECT_THROW(deepest.createKey(L"one more"), std::invalid_argument);
}

TEST_F(RegistryFile, DamagedFileIsReportedAndKept) {
  const std::string damaged = "[HKEY_CURRENT_USER\\A]\n\"x\"=dword:12\n";
  dir_.write("registry.ini", damaged);
  const RegistryKey user = registry().root(RootKey::CurrentUser);
  try {
    user.openKey(L"A");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
  }
  // Writes are refused too, so a damaged file is never overwritten; the unchanged contents are
  // checked next.
  EXPECT_THROW(user.createKey(L"B"), std::runtime_error);
  EXPECT_EQ(dir_.read("registry.ini"), damaged);
}

TEST_F(RegistryFile, HandWrittenFileWithCommentsAndShortRootNames) {
  // CRLF line endings, lines starting with ; and lowercase short root names are all accepted. A
  // value may sit directly on a root key.
  dir_.write("registry.ini",
             "; written by hand\r\n[hkcu\\Software\\Orvane]\r\n\"ModelsFolder\"=\"/m\"\r\n\r\n"
             "[HKLM]\r\n@=\"machine\"\r\n");
  const Registry reg = registry();
  EXPECT_EQ(reg.root(RootKey::CurrentUser).openKey(L"software\\orvane")->getString(L"ModelsFolder"), L"/m");
  EXPECT_EQ(reg.root(RootKey::LocalMachine).getString(L""), L"machine");
}

// Four forked children each write 15 differently named values to one key, each through its own
// Registry. All 60 must be in the file afterwards, so no child's write may drop another's.
TEST_F(RegistryFile, ChangesFromConcurrentProcessesAreAllKept) {
  const std::wstring path = file();
  constexpr int kChildren = 4;
  constexpr int kWrites = 15;
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      const RegistryKey key = Registry(path).root(RootKey::CurrentUser).createKey(L"Shared");
      for (int i = 0; i < kWrites; ++i) key.setDword(L"v" + std::to_wstring(c) + L"_" + std::to_wstring(i), 1);
      // _Exit ends the child without running the exit handlers and destructors it copied from the
      // test process.
      std::_Exit(0);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(registry().root(RootKey::CurrentUser).openKey(L"Shared")->valueNames().size(),
            static_cast<std::size_t>(kChildren * kWrites));
}

// The order is: ORVANE_REGISTRY as a full path, then XDG_CONFIG_HOME/orvane/registry.ini, then
// HOME/.config/orvane/registry.ini, with an empty XDG_CONFIG_HOME treated as unset. The three
// variables are saved first and restored at the end so other tests see the environment unchanged.
TEST(RegistryPath, FromTheEnvironment) {
  auto saved = [](const char* name) {
    const char* v = std::getenv(name);
    // nullopt records that the variable was unset, so restore can unset it again instead of
    // setting it to an empty string.
    return std::optional<std::string>(v ? std::optional<std::string>(v) : std::nullopt);
  };
  const auto registryVar = saved("ORVANE_REGISTRY");
  const auto config = saved("XDG_CONFIG_HOME");
  const auto home = saved("HOME");

  ::setenv("ORVANE_REGISTRY", "/tmp/r.ini", 1);
  EXPECT_EQ(Registry::defaultPath(), L"/tmp/r.ini");
  ::unsetenv("ORVANE_REGISTRY");
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(Registry::defaultPath(), L"/cfg/orvane/registry.ini");
  ::setenv("XDG_CONFIG_HOME", "", 1);
  ::setenv("HOME", "/home/ann", 1);
  EXPECT_EQ(Registry::defaultPath(), L"/home/ann/.config/orvane/registry.ini");

  auto restore = [](const char* name, const std::optional<std::string>& value) {
    if (value) ::setenv(name, value->c_str(), 1); else ::unsetenv(name);
  };
  restore("ORVANE_REGISTRY", registryVar);
  restore("XDG_CONFIG_HOME", config);
  restore("HOME", home);
}

// Constructing the Registry creates nothing; the folders and the file appear with the first
// change.
TEST(RegistryPath, FirstChangeCreatesTheFolder) {
  ScratchFolder dir;
  const Registry reg(dir.wide("config/orvane/registry.ini"));
  reg.root(RootKey::CurrentUser).createKey(L"Software");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "config/orvane/registry.ini"));
}

}  // namespace
}  // namespace orvane
