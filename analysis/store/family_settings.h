// The settings records of a model family that its configuration stores (family_config.h):
// ClassificationSettings (how a report is run and shown), TrafficTypeConfig (inbound,
// outbound or both) and MailConfig (where reports are mailed).
//
// Value types; one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/base/time_period.h"
#include "analysis/filter/event_filter_clause.h"
#include "platform/oleaut/variant.h"

namespace orvane {

// Severity levels of a membership: below thresholds[0] Critical (0), below [1] High (1),
// below [2] Medium (2), otherwise Low (3).
struct ClassificationSettings {
  std::vector<std::wstring> includedColumns;
  std::array<float, 3> thresholds{0.01f, 0.25f, 0.5f};
  std::wstring timeColumn;
  TimePeriod period;
  std::array<bool, 4> severities{true, true, true, true};
  bool useExhaustiveSearch = false;
  std::int32_t maxEvents = -1;
  std::int32_t maxEvents2Show = 500;
  std::int32_t sortBy = 0;             // 0 by severity, 1 by date
  std::int32_t topmostMode = 0x101;    // bits 0-7 the computation; 0x100: not in the results
  EventFilterClausePtr filter;         // shared, not copied, by copies of the record
  bool exportAndMail = false;
  std::int32_t maxRow2Export = 1000;

  // Every member that has a default gets it; includedColumns, timeColumn and period stay.
  void setDefaults();
};

struct TrafficTypeConfig {
  static constexpr std::int32_t kInbound = 0;
  static constexpr std::int32_t kOutbound = 1;
  static constexpr std::int32_t kBothDirections = 2;

  std::int32_t type = kBothDirections;
  std::wstring column = L"TrafficType";

  void setDefaults();
  // 0 and 1 stay, anything else becomes 2.
  void setType(std::int32_t value);
  // "Inbound" 0, "Outbound" 1 (ignoring case), anything else 2.
  void setTypeFromText(const std::wstring& text);
  // Empties choices and appends "Inbound", "Outbound", "Both Directions".
  static void typeChoices(std::vector<Variant>& choices);
  // column = type (VT_I4, raw data, offset 0) for types 0 and 1 with a column; else null.
  EventFilterClausePtr buildFilter() const;
};

struct MailConfig {
  std::wstring MailTo;
  std::wstring MailFrom;
  std::wstring MailSmtp;

  void clear();
  // From "mailsettings.ini" in the settings folder (section "MailConfig"); a missing or
  // unreadable file, section or key gives empty texts; values are cut to 2047 characters.
  void loadFromIni();
  // Writes MailFrom, MailTo and MailSmtp in one atomic save (creating the settings folder 0700
  // when missing); false when it fails, and then the file is as it was. Never throws.
  bool saveToIni() const;
  // The file both use.
  static std::wstring iniPath();
};

}  // namespace orvane
