/*
 * Holds the constant table of the four firewall log formats, and looks formats up in it by source
 * variety or by stored-table format. Each row carries two factory pointers: openFile reads a log
 * file and interpretTable reads the rows of a database table, and both build the same reader
 * class. Only Cisco's reader takes the file path itself, and only it takes the interface names.
 * Lookups are linear scans that return the first matching row.
 */
#include "analysis/datasource/firewall_log_formats.h"

#include <stdexcept>
#include <string>

#include "analysis/datasource/checkpoint_log_source.h"
#include "analysis/datasource/cisco_pix_data_source.h"
#include "analysis/datasource/data_source_description.h"
#include "analysis/datasource/isa_log_source.h"
#include "analysis/datasource/netscreen_log_source.h"

namespace orvane {
namespace {

// Cisco's reader opens both the path and the table itself, and it is the one reader given the
// internal and external interface names.
std::unique_ptr<DataSource> ciscoFile(const std::wstring& path, const LogReaderSettings& s) {
  return std::make_unique<CiscoPIXDataSource>(path, s.internalNames, s.externalNames, s.checker, s.mapping, s.tool);
}
std::unique_ptr<DataSource> ciscoTable(std::shared_ptr<DataSource> table, const LogReaderSettings& s) {
  return std::make_unique<CiscoPIXDataSource>(std::move(table), s.internalNames, s.externalNames, s.checker,
                                              s.mapping, s.tool);
}

// The readers other than Cisco's interpret the lines of a raw reader, or the rows of a table.
template <typename Reader>
std::unique_ptr<DataSource> interpreted(std::shared_ptr<DataSource> input, const LogReaderSettings& s) {
  // The input may be a raw line reader over a file or a table source; the reader is handed the
  // shared input.
  return std::make_unique<Reader>(std::move(input), s.checker, s.mapping, s.tool);
}
template <typename Reader, typename Raw>
std::unique_ptr<DataSource> rawFile(const std::wstring& path, const LogReaderSettings& s) {
  // The raw reader opens the path and the interpreting reader takes it over, so a format's
  // openFile and interpretTable end in one reader class.
  return interpreted<Reader>(std::make_shared<Raw>(path), s);
}

// The function templates are instantiated here as plain function pointers, which keeps the table
// constexpr. Rows are in the order of the page's kinds, 5 to 8.
constexpr FirewallLogFormat kFormats[] = {
    {.sourceVariety = kSourceCiscoPix, .tableFormat = kTableFormatCiscoPix, .name = L"Cisco PIX",
     .openFile = ciscoFile, .interpretTable = ciscoTable, .rowsForColumns = 1,
     .page = {.kind = 5, .fileItem = 24, .namesItem = 25, .trustedItem = 26, .kindText = 436, .pathText = 437,
              .filtersText = 438, .namesText = 439, .trustedText = 482, .invalidText = 445, .invalidCaption = 446}},
    {.sourceVariety = kSourceCheckPoint, .tableFormat = kTableFormatCheckPoint, .name = L"Check Point",
     .openFile = rawFile<CheckPointDataSource, CheckPointDataSourceRaw>,
     .interpretTable = interpreted<CheckPointDataSource>, .rowsForColumns = 1,
     .page = {.kind = 6, .fileItem = 27, .namesItem = 28, .trustedItem = 29, .kindText = 450, .pathText = 447,
              .filtersText = 448, .namesText = 449, .trustedText = 483, .invalidText = 451, .invalidCaption = 452}},
    // NetScreen finds its pass-through columns in the first traffic message, wherever it is.
    {.sourceVariety = kSourceNetScreen, .tableFormat = kTableFormatNetScreen, .name = L"NetScreen",
     .openFile = rawFile<NetScreenDataSource, NetScreenDataSourceRaw>,
     .interpretTable = interpreted<NetScreenDataSource>, .rowsForColumns = 0,
     .page = {.kind = 7, .fileItem = 30, .namesItem = 31, .trustedItem = 32, .kindText = 458, .pathText = 455,
              .filtersText = 456, .namesText = 457, .trustedText = 484, .invalidText = 459, .invalidCaption = 460}},
    {.sourceVariety = kSourceIsaServer, .tableFormat = kTableFormatIsaServer, .name = L"ISA Server",
     .openFile = rawFile<IsaDataSource, IsaDataSourceRaw>, .interpretTable = interpreted<IsaDataSource>,
     .rowsForColumns = 1,
     .page = {.kind = 8, .fileItem = 33, .namesItem = 34, .trustedItem = 35, .kindText = 468, .pathText = 465,
              .filtersText = 466, .namesText = 467, .trustedText = 485, .invalidText = 469, .invalidCaption = 470}},
};

}  // namespace

// The span views the static array, so it stays valid for the whole program.
std::span<const FirewallLogFormat> firewallLogFormats() { return kFormats; }

const FirewallLogFormat* findLogFormatOfSource(std::int32_t sourceVariety) {
  // The first row with the code is returned.
  for (const FirewallLogFormat& format : kFormats)
    if (format.sourceVariety == sourceVariety) return &format;
  return nullptr;
}

const FirewallLogFormat* findLogFormatOfTable(std::int32_t tableFormat) {
  for (const FirewallLogFormat& format : kFormats)
    if (format.tableFormat == tableFormat) return &format;
  return nullptr;
}

const FirewallLogFormat& logFormatOfSource(std::int32_t sourceVariety) {
  if (const FirewallLogFormat* format = findLogFormatOfSource(sourceVariety)) return *format;
  // For example, an unknown variety 42 gives "No firewall log format has the source variety 42".
  throw std::invalid_argument("No firewall log format has the source variety " + std::to_string(sourceVariety));
}

const FirewallLogFormat& logFormatOfTable(std::int32_t tableFormat) {
  if (const FirewallLogFormat* format = findLogFormatOfTable(tableFormat)) return *format;
  throw std::invalid_argument("No firewall log format has the stored-table format " + std::to_string(tableFormat));
}

}  // namespace orvane
