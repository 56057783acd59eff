// NetScreen traffic logs: any bytes as a log file.
#include "analysis/datasource/netscreen_log_source.h"
#include "fuzz/support/fuzz_support.h"

// The input, written as netscreen.log, opens as a NetScreen source with the fuzz interface checker
// and an empty column mapping; checkLogReader then compares two passes over its rows.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  fuzz::checkLogReader(data, size, "netscreen.log", [](const std::wstring& path) -> std::unique_ptr<DataSource> {
    return std::make_unique<NetScreenDataSource>(std::make_shared<NetScreenDataSourceRaw>(path),
                                                 fuzz::fuzzChecker(), ColumnMappingData{}, nullptr);
  });
  return 0;
}
