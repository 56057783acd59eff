#include "analysis/store/own_folder_paths.h"

#include <gtest/gtest.h>

#include "platform/oleaut/utf8.h"
#include "store_folder_fixture.h"

namespace orvane {
namespace {

namespace fs = store_testing::fs;

using PathInOwnFolder = store_testing::StoreFolderFixture;

// A path the family file stored is read in the family's folder where it is now only when it led
// into the folder of the same type and family where the models folder was, leads nowhere now,
// and the family's folder holds the file there; anything else stands, and a list the user keeps
// in folders named like the family's is read where the user put it.
TEST_F(PathInOwnFolder, OnlyAPlaceThatIsGoneIsReadInTheFamilysFolderAndOnlyWhenTheFileIsThere) {
  const fs::path own = root / "new" / "Models" / "Firewall Traffic" / "Firewall1";
  writeFile(own / "knownSevicePorts.csv", "53\n");
  writeFile(own / "lists" / "ports.csv", "80\n");
  const fs::path kept = root / "my-lists" / "Firewall Traffic" / "Firewall1" / "knownSevicePorts.csv";
  writeFile(kept, "8080\n");
  const std::string ownText = own.string(), gone = (root / "old").string();
  const struct {
    std::string stored;
    std::string read;
  } cases[] = {
      // The models folder moved: the place where it was leads nowhere, the family's folder holds it.
      {gone + "/.local/share/orvane/Models/Firewall Traffic/Firewall1/knownSevicePorts.csv",
       ownText + "/knownSevicePorts.csv"},
      {gone + "/backup/Firewall Traffic/Firewall1/lists/./ports.csv", ownText + "/lists/ports.csv"},
      // A list the user keeps in folders named like the family's, outside the models folder.
      {kept.string(), kept.string()},
      // Gone, and the family's folder does not hold it either: as written.
      {gone + "/Models/Firewall Traffic/Firewall1/missing.csv", gone + "/Models/Firewall Traffic/Firewall1/missing.csv"},
      // Already where the family is: as written.
      {ownText + "/knownSevicePorts.csv", ownText + "/knownSevicePorts.csv"},
      // Another family, another type, the folder itself, a relative path, a climb out: as written.
      {gone + "/Models/Firewall Traffic/Firewall2/knownSevicePorts.csv",
       gone + "/Models/Firewall Traffic/Firewall2/knownSevicePorts.csv"},
      {gone + "/Models/Other/Firewall1/knownSevicePorts.csv", gone + "/Models/Other/Firewall1/knownSevicePorts.csv"},
      {gone + "/Models/Firewall Traffic/Firewall1", gone + "/Models/Firewall Traffic/Firewall1"},
      {"Firewall Traffic/Firewall1/knownSevicePorts.csv", "Firewall Traffic/Firewall1/knownSevicePorts.csv"},
      {gone + "/Firewall Traffic/Firewall1/../../etc/passwd", gone + "/Firewall Traffic/Firewall1/../../etc/passwd"},
      {"", ""},
      {"1200", "1200"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(toUtf8(pathInOwnFolder(fromUtf8(c.stored), own.wstring())), c.read) << c.stored;
  EXPECT_EQ(pathInOwnFolder(fromUtf8(gone + "/T/Firewall1/x.csv"), fromUtf8((root / "new" / "T" / "Firewall1").string() + "/")),
            fromUtf8(gone + "/T/Firewall1/x.csv"));
  writeFile(root / "new" / "T" / "Firewall1" / "x.csv", "1\n");
  EXPECT_EQ(pathInOwnFolder(fromUtf8(gone + "/T/Firewall1/x.csv"), fromUtf8((root / "new" / "T" / "Firewall1").string() + "/")),
            fromUtf8((root / "new" / "T" / "Firewall1").string() + "/x.csv"));
}

}  // namespace
}  // namespace orvane
