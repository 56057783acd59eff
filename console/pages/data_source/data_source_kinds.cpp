#include "console/pages/data_source/data_source_kinds.h"

#include "analysis/datasource/ado_connection_string.h"
#include "console/pages/data_source/data_source_strings.h"

namespace orvane {
namespace {

constexpr std::int32_t kDatabaseKindCount = 5;

}  // namespace

std::int32_t sourceKindOf(bool found, const DataSourceDescription& description) {
  if (!found) return kKindSqlServer;
  if (description.variety == kSourceDatabase) return description.connection ? description.connection->kind : 0;
  if (const FirewallLogFormat* log = findLogFormatOfSource(description.variety)) return logKindOfFormat(*log);
  return kKindSqlServer;
}

std::vector<std::wstring> sourceKindChoices(std::int32_t storedLogFormat) {
  std::vector<std::wstring> all = pageTexts({kStrSqlServer, kStrAccess, kStrOracle, kStrCsv, kStrMySql, kStrCisco,
                                             kStrCheckPoint, kStrNetScreen, kStrIsa, kStrW3C});
  if (!isStoredLogFormat(storedLogFormat)) return all;
  std::vector<std::wstring> offered(all.begin(), all.begin() + kDatabaseKindCount);
  offered.push_back(all[logKindOfFormat(logFormatOfTable(storedLogFormat))]);
  return offered;
}

std::int32_t choiceOfSourceKind(std::int32_t kind, std::int32_t storedLogFormat) {
  if (storedLogFormat == 0) return kind;
  if (!isStoredLogFormat(storedLogFormat)) return 0;
  return kind >= kDatabaseKindCount ? kDatabaseKindCount : kind;
}

std::int32_t sourceKindOfChoice(std::int32_t position, std::int32_t storedLogFormat) {
  if (!isStoredLogFormat(storedLogFormat)) return position;
  return position >= kDatabaseKindCount ? logKindOfFormat(logFormatOfTable(storedLogFormat)) : position;
}

std::vector<std::wstring> purposeChoices() {
  // Position 1 stores a classification-only entry and position 2 a training-only one.
  return pageTexts({kStrPurposeBoth, kStrPurposeClassification, kStrPurposeTraining});
}

PurposeFlags purposeOfChoice(std::int32_t position) {
  switch (position) {
    case 1:
      return {false, true};
    case 2:
      return {true, false};
    default:
      return {true, true};
  }
}

}  // namespace orvane
