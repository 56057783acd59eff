/*
 * Supplies the module's string table and the two lookups the pages use. The table pairs each
 * DataSourceString id with its English text, one entry per enumerator, in the enum's order. The
 * file-scope registration object keeps the table in the module's lookup for as long as the module
 * is loaded. pageText and pageTexts read only through loadResourceString and keep no copy of their
 * own.
 */
#include "console/pages/common/module_strings.h"

#include "platform/win32/string_resources.h"

namespace orvane {
namespace {

// Texts with %1 and %2 are templates whose placeholders stay in the text for the caller to fill;
// for example, kStrTableNotFound takes the table's name. File filter texts are pairs of a
// description and its patterns, separated by '|' and closed by '||', as in "All Files
// (*.*)|*.*||". The width and start-date entries hold their values as text, which a reader must
// convert. Several ids share the same text, such as the path captions and the trusted lists, yet
// each keeps its own entry so it can change alone.
constexpr StringResource kDataSourceStrings[] = {
    {kStrDataSources, L"Data Sources"},
    {kStrPurposeCategory, L"Data Source Purpose"},
    {kStrPurposeItem, L"Use this Data Source  for"},
    {kStrPurposeBoth, L"Both training and classification"},
    {kStrPurposeTraining, L"Training only"},
    {kStrPurposeClassification, L"Classification only"},
    {kStrDetailsCategory, L"Data Source Details"},
    {kStrSqlServer, L"MS SQL Server"},
    {kStrOracle, L"Oracle database"},
    {kStrAccess, L"MS Access database"},
    {kStrCsv, L"CSV file"},
    {kStrSqlServerName, L"SQL Server Name"},
    {kStrDefaultServer, L"(Default)"},
    {kStrTypeCategory, L"Data Source Type"},
    {kStrDataLocatedIn, L"Data located in"},
    {kStrHowToLogon, L"How to logon"},
    {kStrIntegratedSecurity, L"Using Windows NT Integrated Security"},
    {kStrSpecificUser, L"Using a specific user name and password"},
    {kStrUserName, L"User name"},
    {kStrUserPassword, L"User password"},
    {kStrTableOrView, L"Table or View name"},
    {kStrChooseTable, L"Choose a table or a view"},
    {kStrUnexpectedError, L"Unexpected error."},
    {kStrNeedAccountName, L"Please specify a valid account name for this Data Source."},
    {kStrDatabaseFilePath, L"Database file path"},
    {kStrOracleDatabaseName, L"Oracle database name"},
    {kStrSqlDatabaseName, L"SQL Database name"},
    {kStrPickDatabase, L"Pick the name of the database"},
    {kStrSelectDatabaseFirst,
     L"Please select a database from the list of those available before selecting a table."},
    {kStrNeedMdbPath, L"Please specify a full path to an .mdb file"},
    {kStrColumnName, L"Name"},
    {kStrColumnDataType, L"Data Type"},
    {kStrColumnNullable, L"Nullable"},
    {kStrNameWidth, L"130"},
    {kStrDataTypeWidth, L"300"},
    {kStrNullableWidth, L"75"},
    {kStrNull, L"null"},
    {kStrUnknownType, L"unknown type"},
    {kStrNotNull, L"not null"},
    {kStrColumnNumber, L"#"},
    {kStrNumberWidth, L"45"},
    {kStrNeedOracleServer, L"Please specify the name of the Oracle server"},
    {kStrNo, L"No"},
    {kStrYes, L"Yes"},
    {kStrPageTitle, L"          Select Data Source for the Model"},
    {kStrAccessFilters, L"MS Access Files (*.mdb)|*.mdb|All Files (*.*)|*.*||"},
    {kStrCsvPath, L"Path of the  .csv file"},
    {kStrCsvFilters, L"Text Files (*.csv;*.txt)|*.csv;*.txt|All Files (*.*)|*.*||"},
    {kStrCsvHeaderRow, L"File has header row"},
    {kStrTableNotFound, L"System could not find the specified table or view named '%1'. "},
    {kStrTableNotFoundCaption, L"Table or view could not be found."},
    {kStrBaselineSettings, L"Baseline Settings"},
    {kStrAutomationError, L"Automation error occured. No extra info is available."},
    {kStrDefaultStartDate, L"1/1/2000"},
    {kStrTrainingSourceTitle, L"       Training Data Source and Period"},
    {kStrOutOfMemory, L"System has run out of memory during execution of the task"},
    {kStrIncompatibleCaption, L"The table or view selected has incompatible structure"},
    {kStrIncompatibleText,
     L"The table [%1] is missing or doesn't have all columns required for this model. The following columns "
     L"are required for this model:\n%2\nPlease select a table or view with all the above columns"},
    {kStrEllipsisButton, L"..."},
    {kStrCisco, L"Cisco Syslog"},
    {kStrCiscoPath, L"Data Source path"},
    {kStrCiscoFilters, L"All Files (*.*)|*.*||"},
    {kStrCiscoNames, L"Internal and External Interface Names"},
    {kStrCiscoInvalid, L"The file '%1' does not appear to be a valid Cisco syslog. Error details: %2"},
    {kStrCiscoInvalidCaption, L"Invalid format of Cisco syslog file"},
    {kStrCheckPointPath, L"Data Source path"},
    {kStrCheckPointFilters, L"All Files (*.*)|*.*||"},
    {kStrCheckPointNames, L"Internal and External addresses"},
    {kStrCheckPoint, L"Check Point log"},
    {kStrCheckPointInvalid, L"The file '%1' does not appear to be a valid Check Point log. Error details: %2"},
    {kStrCheckPointInvalidCaption, L"Invalid format of Check Point log file"},
    {kStrNetScreenPath, L"Data Source path"},
    {kStrNetScreenFilters, L"All Files (*.*)|*.*||"},
    {kStrNetScreenNames, L"Internal and External Interface Names"},
    {kStrNetScreen, L"NetScreen log"},
    {kStrNetScreenInvalid, L"The file '%1' does not appear to be a valid NetScreen log. Error details: %2"},
    {kStrNetScreenInvalidCaption, L"Invalid format of NetScreen log file"},
    {kStrIsaPath, L"Data Source path"},
    {kStrIsaFilters, L"All Files (*.*)|*.*||"},
    {kStrIsaNames, L"Internal and External Interface Names"},
    {kStrIsa, L"ISA Server log"},
    {kStrIsaInvalid, L"The file '%1' does not appear to be a valid ISA Server log. Error details: %2"},
    {kStrIsaInvalidCaption, L"Invalid format of ISA Server log file"},
    {kStrCiscoTrusted, L"Trusted IP networks"},
    {kStrCheckPointTrusted, L"Trusted Interfaces"},
    {kStrNetScreenTrusted, L"Trusted Interfaces"},
    {kStrIsaTrusted, L"Trusted IP networks"},
    {kStrMySql, L"MySQL Server"},
    {kStrW3C, L"W3C Log"},
    {kStrW3CPath, L"Data Source path"},
    {kStrW3CFilters, L"Log Files (*.log)|*.log|All Files (*.*)|*.*||"},
    {kStrW3CHeaderRow, L"File has header row"},
    {kStrNeedMySqlServer, L"Please specify the name of the MySQL server."},
    {kStrDeviceClockRefusedCaption, L"Device clock"},
};

// Registered while the module is loaded, so that throwResourceError and the other lookups of
// the module find these texts.
const StringTableRegistration registration(kDataSourceStrings);

}  // namespace

// Looks the id up at each call and returns a string of its own. The parameter is a plain number,
// so a DataSourceString converts without a cast.
std::wstring pageText(std::uint32_t id) { return loadResourceString(id); }

// Keeps the order of the ids, so pageTexts({kStrNo, kStrYes}) gives {"No", "Yes"}, with index 0
// being "No". An empty list gives an empty vector. When pageText throws for an id, the exception
// leaves the loop and the texts read so far are dropped.
std::vector<std::wstring> pageTexts(std::initializer_list<std::uint32_t> ids) {
  std::vector<std::wstring> texts;
  for (std::uint32_t id : ids) texts.push_back(pageText(id));
  return texts;
}

}  // namespace orvane
