/*
 * Tests the path helpers: joining and splitting paths, making directory trees, renaming, wildcard
 * matching and deleting by pattern, turning file URLs into local paths, building a Jet connection
 * string, and finding the temp and module folders. Tests that touch the disk work inside a
 * ScratchFolder and reach its files through wide(), read() and write().
 */
#include "analysis/datasource/path_utilities.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/oleaut/com_error.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using testing::ScratchFolder;

// concatPath puts exactly one slash between folder and name, whether either side brings its own
// slash or neither does. When one side is empty the other is returned as it is: "" and
// "family.xml" give "family.xml".
TEST(PathUtilities, ConcatPathJoinsWithExactlyOneSlash) {
  struct Case {
    const wchar_t* folder;
    const wchar_t* name;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {L"/models/", L"/family.xml", L"/models/family.xml"},
      {L"/models", L"family.xml", L"/models/family.xml"},
      {L"", L"family.xml", L"family.xml"},
      {L"/models", L"", L"/models"},
  };
  for (const auto& c : cases) EXPECT_EQ(concatPath(c.folder, c.name), c.expected);
}

// The flag keeps or drops only the last extension, so "report.tar.gz" loses just ".gz". A leading
// dot, as in ".orvanerc", is not an extension, and neither is a dot inside a directory name, as in
// "/v1.2/tool". The directory of a root-level file is "/" itself.
TEST(PathUtilities, FileNameAndDirectoryOfPaths) {
  struct Case {
    const wchar_t* path;
    const wchar_t* withExtension;
    const wchar_t* withoutExtension;
    const wchar_t* directory;
  };
  const Case cases[] = {
      {L"/data/report.tar.gz", L"report.tar.gz", L"report.tar", L"/data"},
      {L"/report.txt", L"report.txt", L"report", L"/"},
      {L"name", L"name", L"name", L""},
      {L"/home/u/.orvanerc", L".orvanerc", L".orvanerc", L"/home/u"},
      {L"/v1.2/tool", L"tool", L"tool", L"/v1.2"},
      {L"", L"", L"", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(getFileName(c.path, true), c.withExtension) << c.path;
    EXPECT_EQ(getFileName(c.path, false), c.withoutExtension) << c.path;
    EXPECT_EQ(getDirectory(c.path), c.directory) << c.path;
  }
}

// A trailing slash, a tree that already exists and an empty path must all pass without throwing.
TEST(PathUtilities, CreateDirectoryTreeMakesEveryMissingLevel) {
  ScratchFolder dir;
  createDirectoryTree(dir.wide("a/b/c/"));
  EXPECT_TRUE(directoryExists(dir.wide("a/b/c")));
  createDirectoryTree(dir.wide("a/b/c"));  // existing: nothing to do
  createDirectoryTree(L"");
}

// "file" is a regular file, so the first missing level, "file/sub", cannot be made. The message
// must quote that level's path and carry the system's error text.
TEST(PathUtilities, CreateDirectoryTreeReportsFailures) {
  ScratchFolder dir;
  dir.write("file", "x");
  try {
    createDirectoryTree(dir.wide("file/sub/deeper"));
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    const std::string text = e.what();
    // The first level that cannot be made is named: "file" is taken by a file.
    EXPECT_NE(text.find("/file'"), std::string::npos) << text;
    EXPECT_NE(text.find("File exists"), std::string::npos) << text;
  }
}

// renamePath returns a nonzero system code instead of throwing when the target is an existing
// file, and it leaves that file's content as it was. Renaming a folder to a free name returns 0.
TEST(PathUtilities, RenamePathReturnsTheSystemCodeAndKeepsTargets) {
  ScratchFolder dir;
  dir.write("a", "A");
  dir.write("b", "B");
  EXPECT_NE(renamePath(dir.wide("a"), dir.wide("b")), 0);
  EXPECT_EQ(dir.read("b"), "B");
  std::filesystem::create_directory(dir.path() / "folder");
  EXPECT_EQ(renamePath(dir.wide("folder"), dir.wide("renamed")), 0);
  EXPECT_TRUE(directoryExists(dir.wide("renamed")));
}

// Matching ignores case. "*.*" also matches a name with no dot, such as "README", but a fixed
// prefix before it ("x*.*") must still match. "a*a*a*a" needs four a's, so "aaa" fails. For "*abd"
// on "abcabd", the star must reach past the first "ab".
TEST(PathUtilities, WildcardsMatchIgnoringCase) {
  struct Case {
    const wchar_t* name;
    const wchar_t* pattern;
    bool matches;
  };
  const Case cases[] = {
      {L"cluster-a.mdb", L"*.mdb", true},     {L"CLUSTER-A.MDB", L"cluster-*.mdb", true},
      {L"cluster-a.mdbx", L"*.mdb", false},   {L"a.mdb", L"?.mdb", true},
      {L"ab.mdb", L"?.mdb", false},           {L"x", L"*", true},
      {L"", L"*", true},                      {L"abcabd", L"*abd", true},
      {L"aaa", L"a*a*a*a", false},            {L"log.1.txt", L"log.*.txt", true},
      {L"README", L"*.*", true},              {L"README", L"READ*.*", true},
      {L"README", L"x*.*", false},            {L"a.b", L"*.*", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matchesWildcard(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
  }
}

// Only regular files that match "*.tmp" are deleted, in any case, so "TWO.TMP" goes too; the
// folder "sub.tmp" stays. A pattern that matches nothing is no error. A pattern that climbs out of
// the folder with ".." throws, and keep.txt is still there afterwards.
TEST(PathUtilities, DeleteMatchingFilesSparesFoldersAndOthers) {
  ScratchFolder dir;
  dir.write("one.tmp", "");
  dir.write("TWO.TMP", "");
  dir.write("keep.txt", "");
  std::filesystem::create_directory(dir.path() / "sub.tmp");
  deleteMatchingFiles(dir.wide(), L"*.tmp");
  auto left = listFiles(dir.wide());
  EXPECT_EQ(left, std::vector<std::wstring>{L"keep.txt"});
  EXPECT_TRUE(directoryExists(dir.wide("sub.tmp")));
  deleteMatchingFiles(dir.wide(), L"*.none");
  EXPECT_THROW(deleteMatchingFiles(dir.wide(), L"../*"), std::runtime_error);
  EXPECT_TRUE(fileExists(dir.wide("keep.txt")));
}

// Percent escapes decode as UTF-8 bytes, so %C3%A9 becomes é. A cut-off or non-hex escape stays
// literal. "?" and "#" stay part of the path, and escapes after them are left undecoded. A plain
// path that is not a URL still has its escapes decoded. An escaped NUL is refused with a ComError
// carrying E_INVALIDARG.
TEST(PathUtilities, FileUrlsBecomeLocalPaths) {
  struct Case {
    const wchar_t* url;
    const wchar_t* path;
  };
  const Case cases[] = {
      {L"file:///home/u/My%20Models/a.wsc", L"/home/u/My Models/a.wsc"},
      {L"FILE:///tmp/x", L"/tmp/x"},
      {L"file:///tmp/caf%C3%A9.xml", L"/tmp/caf\u00E9.xml"},
      {L"file:///tmp/a%2", L"/tmp/a%2"},
      {L"file:///tmp/a%zz", L"/tmp/a%zz"},
      {L"file:///tmp/a.wsc?x=%41#%42", L"/tmp/a.wsc?x=%41#%42"},
      {L"/already/a%20path", L"/already/a path"},
  };
  for (const auto& c : cases) EXPECT_EQ(fileUrlToPath(c.url), c.path) << c.url;
  try {
    fileUrlToPath(L"file:///tmp/a%00b");
    FAIL() << "no error";
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), E_INVALIDARG);
  }
}

// The path is quoted only when it holds ";" or a quote, and inner quotes are doubled. A path with
// ";Password=" in it therefore stays one Data Source value and cannot add its own attribute.
TEST(PathUtilities, JetConnectionStringQuotesPathsThatCouldAddAttributes) {
  EXPECT_EQ(makeJetConnectionString(L"/m/cluster-a.mdb"),
            L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/m/cluster-a.mdb");
  EXPECT_EQ(makeJetConnectionString(L"/m/x;Password=y.mdb"),
            L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"/m/x;Password=y.mdb\"");
  EXPECT_EQ(makeJetConnectionString(L"/m/say \"hi\".mdb"),
            L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"/m/say \"\"hi\"\".mdb\"");
}

// The temp path ends with a slash. The module directory, found from the address of a static in
// this binary, does not.
TEST(PathUtilities, TempAndModuleFolders) {
  EXPECT_EQ(getTempPath().back(), L'/');
  static int marker;
  const std::wstring dir = getModuleDirectory(&marker);
  EXPECT_TRUE(directoryExists(dir));
  EXPECT_NE(dir.back(), L'/');
}

}  // namespace
}  // namespace orvane
