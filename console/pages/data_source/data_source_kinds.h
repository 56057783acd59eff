// The ten kinds of source the data-source page offers, and how the "Data located in" choice,
// the stored description and the purpose choice translate into each other.
//
// A kind code is the kind's position in the full list: 0 MS SQL Server, 1 MS Access, 2 Oracle,
// 3 CSV, 4 MySQL (stored as database descriptions whose provider code is the kind code),
// 5 Cisco syslog, 6 Check Point log, 7 NetScreen log, 8 ISA Server log (stored as the log
// varieties 2 to 5) and 9 W3C log (a database description of provider 9). A family whose
// firewall log is kept in a table (stored-log format 1 to 4) is offered the five database
// kinds and that one log kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/datasource/data_source_description.h"
#include "analysis/datasource/firewall_log_formats.h"

namespace orvane {

enum SourceKind : std::int32_t {
  kKindSqlServer = 0,
  kKindAccess = 1,
  kKindOracle = 2,
  kKindCsv = 3,
  kKindMySql = 4,
  kKindCisco = 5,
  kKindCheckPoint = 6,
  kKindNetScreen = 7,
  kKindIsa = 8,
  kKindW3C = 9,
};

// The kind of a stored description; 0 when none was found or its variety is unknown.
std::int32_t sourceKindOf(bool found, const DataSourceDescription& description);
// The log kinds stand in the order of the firewall log formats, from kKindCisco on.
constexpr std::size_t kLogKindCount = kKindW3C - kKindCisco;
inline bool isLogKind(std::int32_t kind) {
  return kind >= kKindCisco && kind < kKindCisco + static_cast<std::int32_t>(kLogKindCount);
}
inline const FirewallLogFormat& logFormatOfKind(std::int32_t kind) { return firewallLogFormats()[kind - kKindCisco]; }
inline std::int32_t logKindOfFormat(const FirewallLogFormat& format) {
  return kKindCisco + static_cast<std::int32_t>(&format - firewallLogFormats().data());
}
// The log variety of a log kind.
inline std::int32_t logVarietyOfKind(std::int32_t kind) { return logFormatOfKind(kind).sourceVariety; }
inline bool isStoredLogFormat(std::int32_t format) { return findLogFormatOfTable(format) != nullptr; }

// The texts of the "Data located in" choice for the family's stored-log format.
std::vector<std::wstring> sourceKindChoices(std::int32_t storedLogFormat);
// Position of a kind in that choice, and back.
std::int32_t choiceOfSourceKind(std::int32_t kind, std::int32_t storedLogFormat);
std::int32_t sourceKindOfChoice(std::int32_t position, std::int32_t storedLogFormat);

// The purpose choice's texts, and the (training, classification) flags of a position.
std::vector<std::wstring> purposeChoices();
struct PurposeFlags {
  bool training;
  bool classification;
};
PurposeFlags purposeOfChoice(std::int32_t position);

}  // namespace orvane
