// The management module's numbered string table: the texts of the data-source page, its
// discovery lists, the structure list and the trusted-address popups, and the few texts other
// pages share with them (the errors of a failed step, the default start date, the number
// widths). The table is registered for as long as the module is loaded; every text of it is
// looked up through pageText, which also makes sure the table is linked wherever the pages are.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace orvane {

enum DataSourceString : std::uint32_t {
  kStrDataSources = 102,
  kStrPurposeCategory = 109,
  kStrPurposeItem = 110,
  kStrPurposeBoth = 111,
  kStrPurposeTraining = 112,
  kStrPurposeClassification = 113,
  kStrDetailsCategory = 115,
  kStrSqlServer = 117,
  kStrOracle = 118,
  kStrAccess = 119,
  kStrCsv = 120,
  kStrSqlServerName = 122,
  kStrDefaultServer = 123,
  kStrTypeCategory = 124,
  kStrDataLocatedIn = 125,
  kStrHowToLogon = 126,
  kStrIntegratedSecurity = 127,
  kStrSpecificUser = 128,
  kStrUserName = 129,
  kStrUserPassword = 130,
  kStrTableOrView = 131,
  kStrChooseTable = 132,
  kStrUnexpectedError = 133,
  kStrNeedAccountName = 134,
  kStrDatabaseFilePath = 135,
  kStrOracleDatabaseName = 136,
  kStrSqlDatabaseName = 137,
  kStrPickDatabase = 138,
  kStrSelectDatabaseFirst = 139,
  kStrNeedMdbPath = 140,
  kStrColumnName = 141,
  kStrColumnDataType = 142,
  kStrColumnNullable = 143,
  kStrNameWidth = 144,
  kStrDataTypeWidth = 145,
  kStrNullableWidth = 146,
  kStrNull = 148,
  kStrUnknownType = 149,
  kStrNotNull = 150,
  kStrColumnNumber = 151,
  kStrNumberWidth = 152,
  kStrNeedOracleServer = 153,
  kStrNo = 171,
  kStrYes = 172,
  kStrPageTitle = 262,
  kStrAccessFilters = 350,
  kStrCsvPath = 351,
  kStrCsvFilters = 352,
  kStrCsvHeaderRow = 353,
  kStrTableNotFound = 356,
  kStrTableNotFoundCaption = 357,
  kStrBaselineSettings = 369,
  kStrAutomationError = 371,
  kStrDefaultStartDate = 374,
  kStrTrainingSourceTitle = 376,
  kStrOutOfMemory = 379,
  kStrIncompatibleCaption = 398,
  kStrIncompatibleText = 399,
  kStrEllipsisButton = 431,
  kStrCisco = 436,
  kStrCiscoPath = 437,
  kStrCiscoFilters = 438,
  kStrCiscoNames = 439,
  kStrCiscoInvalid = 445,
  kStrCiscoInvalidCaption = 446,
  kStrCheckPointPath = 447,
  kStrCheckPointFilters = 448,
  kStrCheckPointNames = 449,
  kStrCheckPoint = 450,
  kStrCheckPointInvalid = 451,
  kStrCheckPointInvalidCaption = 452,
  kStrNetScreenPath = 455,
  kStrNetScreenFilters = 456,
  kStrNetScreenNames = 457,
  kStrNetScreen = 458,
  kStrNetScreenInvalid = 459,
  kStrNetScreenInvalidCaption = 460,
  kStrIsaPath = 465,
  kStrIsaFilters = 466,
  kStrIsaNames = 467,
  kStrIsa = 468,
  kStrIsaInvalid = 469,
  kStrIsaInvalidCaption = 470,
  kStrCiscoTrusted = 482,
  kStrCheckPointTrusted = 483,
  kStrNetScreenTrusted = 484,
  kStrIsaTrusted = 485,
  kStrMySql = 488,
  kStrW3C = 489,
  kStrW3CPath = 490,
  kStrW3CFilters = 491,
  kStrW3CHeaderRow = 492,
  kStrNeedMySqlServer = 493,
  kStrDeviceClockRefusedCaption = 494,
};

// The text of a string id of the module (std::runtime_error when it is missing).
std::wstring pageText(std::uint32_t id);
// The texts of the ids, in order.
std::vector<std::wstring> pageTexts(std::initializer_list<std::uint32_t> ids);

}  // namespace orvane
