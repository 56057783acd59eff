// The family configuration: the bytes as a family file. The family opens or is refused with an
// exception, every section of its configuration loads or is refused with one, and loading
// writes nothing: the family file keeps its bytes and no credentials file appears.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "analysis/store/file_system_model_family.h"
#include "analysis/store/settings_paths.h"
#include "analysis/store/xml_family_config.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/file_ops.h"

namespace {

template <class Load>
void tryLoading(Load load) {
  try {
    load();
  } catch (const std::exception&) {
    // a section that does not read is refused with its reason
  }
}

// A text-folder source gets a Schema.ini section in the folder it names when it has none: the
// one write of loading, into a folder of the user's choice, which a fuzzer must not aim anywhere.
bool namesATextFolder(const std::string& bytes) { return bytes.find("folder") != std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  const std::string folder = fuzz::scratchFolder();
  ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
  ::setenv("ORVANE_REGISTRY", (folder + "/registry.ini").c_str(), 1);
  std::filesystem::remove_all(folder + "/Fam");
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::wstring familyFile = fuzz::writeScratchFile("Fam.xml", bytes);

  std::unique_ptr<FileSystemModelFamily> family;
  try {
    family = std::make_unique<FileSystemModelFamily>(familyFile);
  } catch (const std::exception&) {
    return 0;
  }
  auto& config = static_cast<XmlFamilyConfig&>(family->configuration());
  if (!namesATextFolder(bytes)) {
    for (bool training : {true, false}) {
      DataSourceDescription description;
      tryLoading([&] { config.loadDataSource(description, training, !training); });
      tryLoading([&] { config.loadDataSourceFor(description, training); });
    }
  }
  Clusterization clusterization;
  tryLoading([&] { config.loadClusterization(clusterization); });
  TimePeriod period;
  std::wstring dateColumn;
  tryLoading([&] { config.loadTrainingDates(period, dateColumn); });
  ClassificationSettings settings;
  tryLoading([&] { config.loadClassificationSettings(settings, *family->classificationsBegin()->second); });
  CInterfaceChecker checker;
  tryLoading([&] { config.loadAddressLists(checker); });
  TrafficTypeConfig traffic;
  tryLoading([&] { config.loadTrafficTypeConfig(traffic); });
  MailConfig mail;
  tryLoading([&] { config.loadMailConfig(mail); });
  std::vector<std::wstring> ports;
  tryLoading([&] { config.loadDefaultPublicPorts(ports); });
  tryLoading([&] { config.loadDefaultKnownPorts(ports); });
  tryLoading([&] { config.credentialKeysInUse(); });

  if (readWholeDataFile(familyFile, kLargestXmlDocumentBytes) != bytes) fuzz::fail("loading the configuration wrote the family file");
  if (fileExists(getCredentialsFilePath())) fuzz::fail("loading the configuration wrote the credentials file");
  return 0;
}
