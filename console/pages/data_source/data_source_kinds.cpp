#include "console/pages/data_source/data_source_kinds.h"

#include <algorithm>
#include <utility>

#include "console/pages/common/module_strings.h"

namespace orvane {
namespace {

// A family with a stored-log format keeps the kinds before the first log kind, and its log kind
// takes the position after them.
constexpr std::int32_t kDatabaseKindCount = 5;

// The kinds that are no firewall log, with their texts in the "Data located in" list.
constexpr std::pair<SourceKind, std::uint32_t> kTableKindTexts[] = {
    {SourceKind::SqlServer, kStrSqlServer}, {SourceKind::Access, kStrAccess}, {SourceKind::Oracle, kStrOracle},
    {SourceKind::Csv, kStrCsv},             {SourceKind::MySql, kStrMySql},   {SourceKind::W3C, kStrW3C},
};

}  // namespace

SourceKind sourceKindOf(bool found, const DataSourceDescription& description) {
  if (!found) return SourceKind::SqlServer;
  if (description.variety == kSourceDatabase)
    return description.connection ? SourceKind{description.connection->kind} : SourceKind::SqlServer;
  if (const FirewallLogFormat* log = findLogFormatOfSource(description.variety)) return logKindOfFormat(*log);
  return SourceKind::SqlServer;
}

const FirewallLogFormat* findLogFormatOfKind(SourceKind kind) {
  for (const FirewallLogFormat& format : firewallLogFormats())
    if (logKindOfFormat(format) == kind) return &format;
  return nullptr;
}

std::vector<std::wstring> sourceKindChoices(std::int32_t storedLogFormat) {
  if (isStoredLogFormat(storedLogFormat)) {
    std::vector<std::wstring> offered;
    for (const auto& [kind, text] : kTableKindTexts)
      if (static_cast<std::int32_t>(kind) < kDatabaseKindCount) offered.push_back(pageText(text));
    offered.push_back(pageText(logFormatOfTable(storedLogFormat).page.kindText));
    return offered;
  }
  // Every kind, in the order of their codes.
  std::vector<std::pair<SourceKind, std::uint32_t>> all(std::begin(kTableKindTexts), std::end(kTableKindTexts));
  for (const FirewallLogFormat& format : firewallLogFormats())
    all.emplace_back(logKindOfFormat(format), format.page.kindText);
  std::sort(all.begin(), all.end());
  std::vector<std::wstring> texts;
  for (const auto& [kind, text] : all) texts.push_back(pageText(text));
  return texts;
}

std::int32_t choiceOfSourceKind(SourceKind kind, std::int32_t storedLogFormat) {
  const auto code = static_cast<std::int32_t>(kind);
  if (storedLogFormat == 0) return code;
  if (!isStoredLogFormat(storedLogFormat)) return 0;
  return code >= kDatabaseKindCount ? kDatabaseKindCount : code;
}

SourceKind sourceKindOfChoice(std::int32_t position, std::int32_t storedLogFormat) {
  if (!isStoredLogFormat(storedLogFormat)) return SourceKind{position};
  return position >= kDatabaseKindCount ? logKindOfFormat(logFormatOfTable(storedLogFormat)) : SourceKind{position};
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
