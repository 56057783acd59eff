// ISA logs (W3C "#Fields:" and plain forms): any bytes as a log file.
#include "analysis/datasource/isa_log_source.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  fuzz::checkLogReader(data, size, "isa.log", [](const std::wstring& path) -> std::unique_ptr<DataSource> {
    return std::make_unique<IsaDataSource>(std::make_shared<IsaDataSourceRaw>(path), fuzz::fuzzChecker(),
                                           ColumnMappingData{}, nullptr);
  });
  return 0;
}
