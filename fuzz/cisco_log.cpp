// Cisco syslog files (Built/Teardown pairing): any bytes as a log file.
#include "analysis/datasource/cisco_pix_data_source.h"
#include "fuzz/support/fuzz_support.h"

// libFuzzer's entry point; a finding is never signalled through the return value.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  fuzz::checkLogReader(data, size, "cisco.log", [](const std::wstring& path) -> std::unique_ptr<DataSource> {
    // The two one-name lists, "inside" then "outside", and an empty ColumnMappingData are fixed,
    // so runs differ only in the log file's bytes.
    return std::make_unique<CiscoPIXDataSource>(path, std::vector<std::wstring>{L"inside"},
                                                std::vector<std::wstring>{L"outside"}, fuzz::fuzzChecker(),
                                                ColumnMappingData{}, nullptr);
  });
  return 0;
}
