// The built module registered with the built registrar into a temporary registry.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "idl/orvane_management.h"
#include "platform/oleaut/utf8.h"
#include "tests/platform/com/registry_scope.h"

namespace orvane {
namespace {

using Keys = std::set<std::wstring>;

// Runs the registrar through the shell with all output discarded; returns its exit code, or -1
// when it did not exit normally.
int runRegistrar(const std::string& arguments) {
  const int status = std::system((std::string(ORVANE_REGSVR_PROGRAM) + " " + arguments + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ManagementRegistration, RegistrarWritesTheSnapInAndClassKeysOnceAndRemovesThemExactly) {
  // Every key written below lands in this scope's registry, not the machine's.
  testing::RegistryScope scope;
  // The path is resolved because the InprocServer32 default is expected to hold the absolute
  // module path; realpath allocates with malloc, hence the free.
  char* resolved = ::realpath(ORVANE_MANAGEMENT_MODULE, nullptr);
  ASSERT_NE(resolved, nullptr);
  const std::wstring module = fromUtf8(resolved);
  ::free(resolved);
  const RegistryKey classes = scope.registry().root(RootKey::ClassesRoot);
  const RegistryKey machine = scope.registry().root(RootKey::LocalMachine);
  const std::wstring snapIn = L"CLSID\\{18715E0D-F7D5-467E-A463-5A4E6B85614F}";
  const std::wstring about = L"CLSID\\{FCD956EF-41E3-43D8-A3ED-25E4216F3F5D}";

  // The second round must succeed, and the checks must hold again with no duplicate values.
  for (int round = 0; round < 2; ++round) {  // registering twice leaves one set of keys
    ASSERT_EQ(runRegistrar(ORVANE_MANAGEMENT_MODULE), 0);
    // Entries read as "key" for a key, "key|=data" for its default value and "key|name=data" for a
    // named value.
    const Keys all = testing::listKeys(classes);
    for (const std::wstring& expected : std::vector<std::wstring>{
             L"OrvaneManagement.MMCSnapIn.1|=MMCSnapIn Class",
             L"OrvaneManagement.MMCSnapIn\\CurVer|=OrvaneManagement.MMCSnapIn.1",
             snapIn + L"|=MMCSnapIn Class",
             snapIn + L"\\InprocServer32|=" + module,
             snapIn + L"\\InprocServer32|ThreadingModel=Apartment",
             snapIn + L"\\TypeLib|={1D25E42B-E0FE-491A-BD2B-5336BB27224B}",
             std::wstring(L"MMCSnapInAbout.1|=MMCSnapInAbout Class"),
             std::wstring(L"MMCSnapInAbout.1\\CurVer|=MMCSnapInAbout.1"),
             about + L"\\ProgID|=MMCSnapInAbout.1",
             about + L"\\VersionIndependentProgID|=MMCSnapInAbout.1",
             about + L"\\InprocServer32|ThreadingModel=Both",
             std::wstring(L"TypeLib\\{1D25E42B-E0FE-491A-BD2B-5336BB27224B}\\1.0|=OrvaneManagement 1.0 Type Library"),
         })
      EXPECT_TRUE(all.count(expected)) << toUtf8(expected);
    // These four classes share the snap-in's type library and Apartment threading.
    for (const auto& [name, clsid] : std::vector<std::pair<std::wstring, std::wstring>>{
             {L"PropListObserver", L"{C5753F7C-26CE-45BE-B7D5-B6031A2B7A4A}"},
             {L"TabularDataSource", L"{60A45D25-615B-4310-9EFD-BBFC85D0EDE9}"},
             {L"SplitDecoratorObserver", L"{0A3A34FE-ABC6-46DB-A6F6-CA324A1B949D}"},
             {L"DataFilterPopupCallback", L"{FBAE74A6-28FB-4A7F-A2E8-70875B95BB01}"}}) {
      EXPECT_TRUE(all.count(L"OrvaneManagement." + name + L".1|=" + name + L" Class")) << toUtf8(name);
      EXPECT_TRUE(all.count(L"CLSID\\" + clsid + L"\\InprocServer32|ThreadingModel=Apartment")) << toUtf8(name);
      EXPECT_TRUE(all.count(L"CLSID\\" + clsid + L"\\TypeLib|={1D25E42B-E0FE-491A-BD2B-5336BB27224B}"));
    }
    // The About class gets no TypeLib key, and the check below shows it has no version-independent
    // ProgID key either.
    EXPECT_FALSE(all.count(about + L"\\TypeLib"));
    EXPECT_FALSE(all.count(L"MMCSnapInAbout"));  // the About object has only its versioned ProgID
    const Keys snapIns = testing::listKeys(*machine.openKey(L"Software\\Microsoft\\MMC\\Snapins"));
    // An exact set comparison, so any extra value under the snap-in key fails, and the text of
    // each entry, letter case included, must match as written.
    EXPECT_EQ(snapIns, (Keys{L"{18715E0D-F7D5-467E-A463-5A4E6B85614F}",
                             L"{18715E0D-F7D5-467E-A463-5A4E6B85614F}|=MMCSnapIn",
                             L"{18715E0D-F7D5-467E-A463-5A4E6B85614F}|NameString=Orvane",
                             L"{18715E0D-F7D5-467E-A463-5A4E6B85614F}|About={FCD956EF-41E3-43d8-A3ED-25E4216F3F5D}",
                             L"{18715E0D-F7D5-467E-A463-5A4E6B85614F}\\StandAlone"}));
  }

  // /u unregisters the same module.
  ASSERT_EQ(runRegistrar(std::string(ORVANE_MANAGEMENT_MODULE) + " /u"), 0);
  // Only the two container keys remain, with nothing under them; the Snapins key is left in place
  // but empty.
  EXPECT_EQ(testing::listKeys(classes), (Keys{L"CLSID", L"TypeLib"}));
  EXPECT_EQ(testing::listKeys(*machine.openKey(L"Software\\Microsoft\\MMC\\Snapins")), Keys{});
}

}  // namespace
}  // namespace orvane
