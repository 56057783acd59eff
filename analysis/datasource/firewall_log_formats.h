// The firewall log formats the system reads: one row per format, naming its source variety
// (a log file), its stored-table format (the same log kept in a database table), the reader
// of each, and how the data-source page offers it. The source factory and the data-source page
// both read their log readers here, and the page its kind, items and texts, so a new format is
// one reader and one row (and its texts in the page's string table).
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

// How the data-source page offers a format: its kind code there (its position in the full
// "Data located in" list: 5 to 8 for the first four formats, after W3C's 9 for a new one), the
// unique ids of its three items (log file path, interface-names popup, trusted-addresses popup;
// below 64, clear of the page's other items), and the ids of its texts in the management
// module's string table (console/pages/common/module_strings.h).
struct FirewallLogPageEntry {
  std::int32_t kind;
  std::int32_t fileItem, namesItem, trustedItem;
  std::uint32_t kindText;                      // in the "Data located in" list
  std::uint32_t pathText, filtersText;         // the file item's caption and file filters
  std::uint32_t namesText, trustedText;        // the popups' captions
  std::uint32_t invalidText, invalidCaption;   // the warning for a file its reader refuses
};

struct FirewallLogFormat {
  std::int32_t sourceVariety;  // DataSourceDescription::variety of a log file
  std::int32_t tableFormat;    // DataSourceDescription::formatVariety of the log kept in a table
  const wchar_t* name;         // for error messages
  std::unique_ptr<DataSource> (*openFile)(const std::wstring& path, const LogReaderSettings& settings);
  std::unique_ptr<DataSource> (*interpretTable)(std::shared_ptr<DataSource> table,
                                                const LogReaderSettings& settings);
  // The rows of a stored table its reader reads to name its columns; 0 for every row.
  std::int32_t rowsForColumns;
  FirewallLogPageEntry page;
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
