// The kinds of source the data-source page offers, and how the "Data located in" choice, the
// stored description and the purpose choice translate into each other.
//
// A kind code is the kind's position in the full list: 0 MS SQL Server, 1 MS Access, 2 Oracle,
// 3 CSV, 4 MySQL (stored as database descriptions whose provider code is the kind code),
// 5 Cisco syslog, 6 Check Point log, 7 NetScreen log, 8 ISA Server log (stored as the log
// varieties 2 to 5) and 9 W3C log (a database description of provider 9). The firewall log
// formats' table names each log kind and its text (analysis/datasource/firewall_log_formats.h).
// A family whose firewall log is kept in a table (stored-log format 1 to 4) is offered the five
// database kinds and that one log kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/datasource/ado_connection_string.h"
#include "analysis/datasource/data_source_description.h"
#include "analysis/datasource/firewall_log_formats.h"

namespace orvane {

// The codes of the database and text-file kinds are the connection kinds their descriptions are
// stored with; a log kind's code is its format's (the formats' table names it).
enum class SourceKind : std::int32_t {
  SqlServer = kProviderSqlServer,
  Access = kProviderAccess,
  Oracle = kProviderOracle,
  Csv = kProviderCsv,
  MySql = kProviderMySql,
  Cisco = 5,
  CheckPoint = 6,
  NetScreen = 7,
  Isa = 8,
  W3C = kProviderW3C,
};

// The kind of a stored description; SQL Server when none was found or its variety is unknown.
SourceKind sourceKindOf(bool found, const DataSourceDescription& description);

// The log format of a log kind; null for any other kind.
const FirewallLogFormat* findLogFormatOfKind(SourceKind kind);
inline SourceKind logKindOfFormat(const FirewallLogFormat& format) { return SourceKind{format.page.kind}; }
inline bool isStoredLogFormat(std::int32_t format) { return findLogFormatOfTable(format) != nullptr; }

// The texts of the "Data located in" choice for the family's stored-log format.
std::vector<std::wstring> sourceKindChoices(std::int32_t storedLogFormat);
// Position of a kind in that choice, and back.
std::int32_t choiceOfSourceKind(SourceKind kind, std::int32_t storedLogFormat);
SourceKind sourceKindOfChoice(std::int32_t position, std::int32_t storedLogFormat);

// The purpose choice's texts, and the (training, classification) flags of a position.
std::vector<std::wstring> purposeChoices();
struct PurposeFlags {
  bool training;
  bool classification;
};
PurposeFlags purposeOfChoice(std::int32_t position);

}  // namespace orvane
