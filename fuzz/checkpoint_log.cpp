// Check Point exports (quoted and space-separated forms): any bytes as a log file.
#include "analysis/datasource/checkpoint_log_source.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  fuzz::checkLogReader(data, size, "checkpoint.txt", [](const std::wstring& path) -> std::unique_ptr<DataSource> {
    return std::make_unique<CheckPointDataSource>(std::make_shared<CheckPointDataSourceRaw>(path),
                                                  fuzz::fuzzChecker(), ColumnMappingData{}, nullptr);
  });
  return 0;
}
