#include "analysis/store/own_folder_paths.h"

#include <gtest/gtest.h>

#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

// A path the family file stored is read in the family's folder where it is now when it led into
// the folder of the same type and family where the models folder was; anything else stands.
TEST(PathInOwnFolder, APlaceInTheFamilysFolderWhereItWasIsThePlaceWhereItIs) {
  const std::wstring own = L"/srv/new/orvane/Models/Firewall Traffic/Firewall1";
  const struct {
    const wchar_t* stored;
    std::wstring read;
  } cases[] = {
      {L"/home/old/.local/share/orvane/Models/Firewall Traffic/Firewall1/knownSevicePorts.csv",
       own + L"/knownSevicePorts.csv"},
      {L"/mnt/backup/Firewall Traffic/Firewall1/lists/./ports.csv", own + L"/lists/ports.csv"},
      // Already where the family is: as written.
      {L"/srv/new/orvane/Models/Firewall Traffic/Firewall1/knownSevicePorts.csv",
       L"/srv/new/orvane/Models/Firewall Traffic/Firewall1/knownSevicePorts.csv"},
      // Another family, another type, the folder itself, a relative path, a climb out: as written.
      {L"/old/Models/Firewall Traffic/Firewall2/knownSevicePorts.csv",
       L"/old/Models/Firewall Traffic/Firewall2/knownSevicePorts.csv"},
      {L"/old/Models/Other/Firewall1/knownSevicePorts.csv", L"/old/Models/Other/Firewall1/knownSevicePorts.csv"},
      {L"/old/Models/Firewall Traffic/Firewall1", L"/old/Models/Firewall Traffic/Firewall1"},
      {L"Firewall Traffic/Firewall1/knownSevicePorts.csv", L"Firewall Traffic/Firewall1/knownSevicePorts.csv"},
      {L"/old/Firewall Traffic/Firewall1/../../etc/passwd", L"/old/Firewall Traffic/Firewall1/../../etc/passwd"},
      {L"", L""},
      {L"1200", L"1200"},
  };
  for (const auto& c : cases) EXPECT_EQ(pathInOwnFolder(c.stored, own), c.read) << toUtf8(c.stored);
  EXPECT_EQ(pathInOwnFolder(L"/a/T/F/x.csv", L"/b/T/F/"), L"/b/T/F/x.csv");
}

}  // namespace
}  // namespace orvane
