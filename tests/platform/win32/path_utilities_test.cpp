/*
 * Checks the file-system helpers against a scratch folder: building a directory tree level by
 * level, case-blind wildcard matching, deleting the files a pattern matches, and turning file URLs
 * into local paths. Failures surface as std::runtime_error. A URL whose decoding would yield a NUL
 * raises ComError with E_INVALIDARG instead.
 */
#include "platform/win32/path_utilities.h"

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

TEST(PathUtilities, CreateDirectoryTreeMakesEveryMissingLevel) {
  ScratchFolder dir;
  createDirectoryTree(dir.wide("a/b/c/"));
  EXPECT_TRUE(directoryExists(dir.wide("a/b/c")));
  // A call on a tree that already exists, and one on an empty path, must both return without
  // throwing.
  createDirectoryTree(dir.wide("a/b/c"));  // existing: nothing to do
  createDirectoryTree(L"");
}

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
    // The message also carries the system's own text for the failure, here the one for a name that
    // already exists.
    EXPECT_NE(text.find("File exists"), std::string::npos) << text;
  }
}

TEST(PathUtilities, WildcardsMatchIgnoringCase) {
  struct Case {
    const wchar_t* name;
    const wchar_t* pattern;
    bool matches;
  };
  // '*' may match nothing and '?' exactly one character. "*.*" also matches a name with no dot, as
  // "README" shows. "aaa" fails against "a*a*a*a" because that pattern needs four literal a's.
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

TEST(PathUtilities, DeleteMatchingFilesSparesFoldersAndOthers) {
  ScratchFolder dir;
  dir.write("one.tmp", "");
  dir.write("TWO.TMP", "");
  dir.write("keep.txt", "");
  std::filesystem::create_directory(dir.path() / "sub.tmp");
  // Matching ignores case, so "TWO.TMP" goes too, while the folder "sub.tmp" is left in place.
  deleteMatchingFiles(dir.wide(), L"*.tmp");
  auto left = listFiles(dir.wide());
  EXPECT_EQ(left, std::vector<std::wstring>{L"keep.txt"});
  EXPECT_TRUE(directoryExists(dir.wide("sub.tmp")));
  deleteMatchingFiles(dir.wide(), L"*.none");
  // A pattern that reaches out of the folder throws, and keep.txt must still be there afterwards.
  EXPECT_THROW(deleteMatchingFiles(dir.wide(), L"../*"), std::runtime_error);
  EXPECT_TRUE(fileExists(dir.wide("keep.txt")));
}

TEST(PathUtilities, FileUrlsBecomeLocalPaths) {
  struct Case {
    const wchar_t* url;
    const wchar_t* path;
  };
  // Percent escapes decode as UTF-8 bytes, so %C3%A9 becomes é. An escape that is cut short or is
  // not hex stays as written. Text from '?' or '#' on is kept undecoded, and a plain path is
  // decoded too.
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
    // %00 would put a NUL into the path, so it is rejected with E_INVALIDARG.
    fileUrlToPath(L"file:///tmp/a%00b");
    FAIL() << "no error";
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), E_INVALIDARG);
  }
}

}  // namespace
}  // namespace orvane
