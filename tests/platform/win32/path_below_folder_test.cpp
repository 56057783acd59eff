#include "platform/win32/path_below_folder.h"

#include <gtest/gtest.h>

#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// The folder "real/Models", named also through "spelled" (a link to "real", as an administrator
// configures a models folder on another disk); inside it "Fam" a link to "disk/Fam" (a model on
// another disk); "door" outside, a link to the folder.
TEST(PathBelowFolder, JudgesThePathsOwnComponentsAgainstEitherSpellingOfTheFolder) {
  const testing::ScratchFolder scratch;
  const fs::path root = scratch.path();
  fs::create_directories(root / "real" / "Models");
  fs::create_directories(root / "disk" / "Fam");
  fs::create_directory_symlink(root / "real", root / "spelled");
  fs::create_directory_symlink(root / "disk" / "Fam", root / "real" / "Models" / "Fam");
  fs::create_directory_symlink(root / "real" / "Models", root / "door");
  const fs::path models = root / "spelled" / "Models", real = root / "real" / "Models";
  const struct {
    fs::path path;
    const char* below;  // nullptr: not inside
  } cases[] = {
      {models, ""},
      {fs::path(models.string() + "/"), ""},
      {models / "Fam" / "R1" / "x.mdb", "Fam/R1/x.mdb"},
      {real / "Fam" / "x.mdb", "Fam/x.mdb"},
      {fs::path(models.string() + "//Fam/./x.mdb"), "Fam/x.mdb"},
      {models / "Fam" / ".." / "Fam" / "x.mdb", nullptr},
      {models / "Fam" / ".." / "outside.csv", nullptr},
      {models / ".." / "Models" / "x", nullptr},
      {root / "disk" / "Fam" / "x.mdb", nullptr},
      {root / "door" / "Fam" / "x.mdb", nullptr},
      {root / "spelled" / "Models2" / "x", nullptr},
      {fs::path("Models/Fam"), nullptr},
      {fs::path(), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    const std::optional<fs::path> below = pathBelowFolder(c.path, models);
    ASSERT_EQ(below.has_value(), c.below != nullptr);
    if (below) {
      EXPECT_EQ(below->string(), c.below);
    }
  }
  EXPECT_FALSE(pathBelowFolder(models / "x", fs::path("spelled/Models")));  // a relative folder
  // A folder written with ".." counts only resolved.
  EXPECT_TRUE(pathBelowFolder(real / "x", root / "spelled" / ".." / "real" / "Models"));
  EXPECT_FALSE(pathBelowFolder(real / "x", real / "Fam" / ".."));  // which is "disk"
  EXPECT_TRUE(pathBelowFolder(root / "disk" / "x", real / "Fam" / ".."));
}

}  // namespace
}  // namespace orvane
