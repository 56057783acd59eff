// The firewall log formats the system reads: one row per format, naming its source variety
// (a log file), its stored-table format (the same log kept in a database table) and the reader
// of each. The source factory and the data-source page both read their log readers here, so
// a new format is one reader and one row.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "analysis/datasource/column_mapping.h"
#include "analysis/datasource/data_source.h"
#include "analysis/datasource/interface_checker.h"

namespace orvane {

class IMappingTool;

// What every log reader is given besides its input. Internal and external interface names are
// read by the Cisco reader only.
struct LogReaderSettings {
  const std::vector<std::wstring>& internalNames;
  const std::vector<std::wstring>& externalNames;
  const InterfaceChecker::CInterfaceChecker& checker;
  const ColumnMappingData& mapping;
  IMappingTool* tool = nullptr;
};

struct FirewallLogFormat {
  std::int32_t sourceVariety;  // DataSourceDescription::variety of a log file
  std::int32_t tableFormat;    // DataSourceDescription::formatVariety of the log kept in a table
  const wchar_t* name;         // for error messages
  std::unique_ptr<DataSource> (*openFile)(const std::wstring& path, const LogReaderSettings& settings);
  std::unique_ptr<DataSource> (*interpretTable)(std::shared_ptr<DataSource> table,
                                                const LogReaderSettings& settings);
};

// Every format, in the order of their source varieties (and of the data-source page's kinds).
std::span<const FirewallLogFormat> firewallLogFormats();

// The format of a log-file variety or a stored-table format; null when the code names none.
const FirewallLogFormat* findLogFormatOfSource(std::int32_t sourceVariety);
const FirewallLogFormat* findLogFormatOfTable(std::int32_t tableFormat);
// The same, throwing std::invalid_argument naming the code when it names no format.
const FirewallLogFormat& logFormatOfSource(std::int32_t sourceVariety);
const FirewallLogFormat& logFormatOfTable(std::int32_t tableFormat);

}  // namespace orvane
