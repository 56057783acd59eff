/*
 * Exercises the file-based profile functions, which read, write and delete sections and keys of an
 * ini file given by its path. The tests check that names match without case but keep the file's
 * spelling, that comments survive edits, how a missing file reads and when it is created, that
 * unsavable targets throw, and that text is stored as UTF-8.
 */
#include "platform/profile/private_profile.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using testing::ScratchFolder;

TEST(PrivateProfile, FileRoundTripKeepsComments) {
  ScratchFolder dir;
  dir.write("Schema.ini", "; columns of the export\n[export.csv]\nColNameHeader=False\n; keep\n");
  const std::wstring path = dir.wide("Schema.ini");
  writePrivateProfileString(L"export.csv", L"Col1", L"Source Text", path);
  // This write names the section and key in other cases, so it updates the existing line, which
  // keeps its spelling ColNameHeader. The new Col1 line went after the section's last key, ahead
  // of the "; keep" comment.
  writePrivateProfileString(L"Export.CSV", L"colnameheader", L"True", path);
  EXPECT_EQ(dir.read("Schema.ini"),
            "; columns of the export\n[export.csv]\nColNameHeader=True\nCol1=Source Text\n; keep\n");
  EXPECT_EQ(getPrivateProfileString(L"EXPORT.csv", L"col1", L"", path), L"Source Text");
  EXPECT_EQ(getPrivateProfileSectionNames(path), std::vector<std::wstring>{L"export.csv"});
  EXPECT_EQ(getPrivateProfileKeyNames(L"export.csv", path),
            (std::vector<std::wstring>{L"ColNameHeader", L"Col1"}));
  deletePrivateProfileKey(L"export.csv", L"COL1", path);
  EXPECT_EQ(getPrivateProfileString(L"export.csv", L"Col1", L"gone", path), L"gone");
  deletePrivateProfileSection(L"export.csv", path);
  // Deleting the section also removes the comment inside it; only the comment before the header
  // stays.
  EXPECT_EQ(dir.read("Schema.ini"), "; columns of the export\n");
}

TEST(PrivateProfile, MissingFileReadsAsEmptyAndIsCreatedByAWrite) {
  ScratchFolder dir;
  const std::wstring path = dir.wide("mailsettings.ini");
  EXPECT_EQ(getPrivateProfileString(L"SMTP", L"Server", L"none", path), L"none");
  EXPECT_EQ(getPrivateProfileInt(L"SMTP", L"Port", 25, path), 25);
  EXPECT_TRUE(getPrivateProfileSectionNames(path).empty());
  deletePrivateProfileKey(L"SMTP", L"Server", path);
  // Deleting a key from a missing file must not create the file.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "mailsettings.ini"));
  writePrivateProfileString(L"SMTP", L"Port", L"587", path);
  EXPECT_EQ(getPrivateProfileInt(L"smtp", L"port", 25, path), 587);
  EXPECT_EQ(getPrivateProfileString(L"SMTP", L"Server", L"", path), L"");
}

TEST(PrivateProfile, UnreadableOrUnsavableFilesAreErrors) {
  ScratchFolder dir;
  std::filesystem::create_directory(dir.path() / "folder.ini");
  EXPECT_THROW(writePrivateProfileString(L"a", L"b", L"c", dir.wide("missing/x.ini")), std::runtime_error);
  // A path that is a folder cannot be saved over, and the failed write must leave the folder in
  // place.
  EXPECT_THROW(writePrivateProfileString(L"a", L"b", L"c", dir.wide("folder.ini")), std::runtime_error);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "folder.ini"));
}

TEST(PrivateProfile, Utf8NamesAndValues) {
  ScratchFolder dir;
  const std::wstring path = dir.wide("u.ini");
  writePrivateProfileString(L"\u00C9v\u00E9nements", L"Cl\u00E9", L"valeur \u20AC", path);
  // The file is written as UTF-8 with no byte order mark, and the read below folds non-ASCII case
  // in both the section and the key.
  EXPECT_EQ(dir.read("u.ini"), "[\xC3\x89v\xC3\xA9nements]\nCl\xC3\xA9=valeur \xE2\x82\xAC\n");
  EXPECT_EQ(getPrivateProfileString(L"\u00E9v\u00E9nements", L"CL\u00C9", L"", path), L"valeur \u20AC");
}

}  // namespace
}  // namespace orvane
