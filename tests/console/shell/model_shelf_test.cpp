// The models folder as the scope tree sees it until the model tree replaces it.
#include "console/shell/model_shelf.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Each test gets its own scratch folder as the models root. family() lays out a family as a folder
// plus a same-named .xml file beside it, and the shelf lists these as families.
class FolderShelf : public ::testing::Test {
 protected:
  void family(const std::string& type, const std::string& name) {
    fs::create_directories(folder_.path() / type / name);
    folder_.write(type + "/" + name + ".xml", "<Family/>");
  }
  std::shared_ptr<ModelTypeFolder> typeFolder(const std::string& type) {
    return shelf_.openTypeFolder(folder_.wide(type));
  }
  testing::ScratchFolder folder_;
  // Members initialize in declaration order, so folder_ exists before the shelf is built over its
  // path.
  FolderModelShelf shelf_{folder_.wide()};
};

TEST_F(FolderShelf, AFreshModelsFolderHasTheCustomModelType) {
  std::vector<std::wstring> names;
  for (const auto& type : shelf_.modelTypes()) names.push_back(type.typeName);
  EXPECT_EQ(names, std::vector<std::wstring>{L"Custom Model"});
  EXPECT_TRUE(typeFolder("Custom Model")->familyNames().empty());
  // A type folder that is missing on disk still opens and simply lists no families.
  EXPECT_TRUE(typeFolder("Missing type")->familyNames().empty());
}

TEST_F(FolderShelf, FamiliesAreTheFamilyFilesSortedIgnoringCase) {
  family("Firewall", "branch");
  family("Firewall", "Perimeter");
  family("Firewall", "Alpha");
  // A stray file that is not .xml must not be listed as a family.
  folder_.write("Firewall/notes.txt", "x");
  // Sorting ignores case, so "branch" falls between "Alpha" and "Perimeter". isNameFree also
  // ignores case, so "PERIMETER" is taken.
  EXPECT_EQ(typeFolder("Firewall")->familyNames(), (std::vector<std::wstring>{L"Alpha", L"branch", L"Perimeter"}));
  EXPECT_FALSE(typeFolder("Firewall")->isNameFree(L"PERIMETER"));
  EXPECT_TRUE(typeFolder("Firewall")->isNameFree(L"Core"));
}

TEST_F(FolderShelf, RenameMovesFileAndFolderAndNeverReplaces) {
  family("Firewall", "Branch");
  family("Firewall", "Core");
  auto folder = typeFolder("Firewall");
  EXPECT_TRUE(folder->renameFamily(L"Branch", L"Branch West"));
  EXPECT_TRUE(fs::exists(folder_.path() / "Firewall/Branch West.xml"));
  EXPECT_TRUE(fs::is_directory(folder_.path() / "Firewall/Branch West"));
  EXPECT_FALSE(fs::exists(folder_.path() / "Firewall/Branch"));
  // Renaming onto an existing family throws instead of overwriting, and the source family's files
  // stay where they were.
  EXPECT_THROW(folder->renameFamily(L"Branch West", L"Core"), std::runtime_error);
  EXPECT_TRUE(fs::exists(folder_.path() / "Firewall/Branch West.xml"));  // nothing lost
  // An unknown source name answers false rather than throwing.
  EXPECT_FALSE(folder->renameFamily(L"Nobody", L"Somebody"));
}

TEST_F(FolderShelf, DeleteRemovesFileAndFolder) {
  family("Firewall", "Branch");
  typeFolder("Firewall")->deleteFamily(L"Branch");
  EXPECT_FALSE(fs::exists(folder_.path() / "Firewall/Branch.xml"));
  EXPECT_FALSE(fs::exists(folder_.path() / "Firewall/Branch"));
  // Only the family's file and folder go; the type folder itself remains.
  EXPECT_TRUE(fs::is_directory(folder_.path() / "Firewall"));
}

TEST(FamilyName, NamesThatCannotBeAFileNameAreRefused) {
  // Refused are the empty name, the two dot names, either slash, and control characters such as
  // newline and DEL. Names that merely start with dots, contain a dot or use non-ASCII letters
  // pass. A failure reports only the length of the bad name.
  for (const std::wstring bad : {L"", L".", L"..", L"a/b", L"a\\b", L"line\nbreak", L"del\x7f"})
    EXPECT_THROW(checkFamilyName(bad), std::invalid_argument) << bad.size();
  for (const std::wstring good : {L"Branch West", L"..hidden", L"Réseau", L"a.b"}) EXPECT_NO_THROW(checkFamilyName(good));
}

}  // namespace
}  // namespace orvane
