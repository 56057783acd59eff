/*
 * Defines the wide-string texts that training_strings.h declares: the list editors' buttons and
 * import messages, the port, address and service rules, the training-events warning, the baseline
 * page's property names and the lower list's titles. Each is a constant pointer to a string
 * literal, so every text lasts for the whole program and needs no set-up order. The %1, %2 and
 * later marks are filled by the caller's formatting, so a text must keep the placeholder numbers
 * that its callers fill.
 */
#include "console/pages/baseline/training_strings.h"

namespace orvane::training_text {

const wchar_t* const kAdd = L"Add";
const wchar_t* const kEdit = L"Edit";
const wchar_t* const kRemove = L"Remove";
const wchar_t* const kImport = L"Import";
const wchar_t* const kReset = L"Reset";
const wchar_t* const kDeleteItemCaption = L"Delete item";
const wchar_t* const kDeleteItemQuestion = L"Delete %1 item?";
const wchar_t* const kImportCaption = L"Import";
const wchar_t* const kImportChooserCaption = L"Import: the chosen file's values replace the whole list";
// This uses Qt file-dialog filter syntax: entries are split by ";;", and each entry's patterns are
// in parentheses.
const wchar_t* const kImportFilter = L"CSV files (*.csv);;All files (*)";
const wchar_t* const kImportUnreadable = L"'%1' cannot be read. The list stays as it was.";
const wchar_t* const kImportUnreadableBecause = L"'%1' cannot be read: %2. The list stays as it was.";
// This text says that the list was replaced although some lines were refused, whereas
// kImportUnreadable, kImportNotText and kImportNoValue each say that the list stays as it was.
const wchar_t* const kImportRefused =
    L"The import replaced the whole list with what '%1' holds (%2 taken). These lines were not imported: %3.";
const wchar_t* const kImportRefusedMore = L"... and %1 more";
const wchar_t* const kImportNotText = L"'%1' is not a text file. The list stays as it was.";
const wchar_t* const kImportNoValue = L"'%1' holds no %2 (%3). The list stays as it was.";
const wchar_t* const kPortValue = L"port";
const wchar_t* const kAddressValue = L"IP address";
const wchar_t* const kServiceValue = L"service";
const wchar_t* const kListedTwice = L"listed twice";
const wchar_t* const kAlreadyListed = L"%1 is in the list already.";
const wchar_t* const kRefusedLine = L"%1 (%2)";
// The range 1 to 65535 is written out here and again in kWrongNumber and kWrongNumberBecause, so a
// change to the port rule must change all three texts.
const wchar_t* const kNoPort = L"a port is a number from 1 to 65535";
const wchar_t* const kNoAddress = L"an IP address is four numbers from 0 to 255 joined by dots";
const wchar_t* const kNoService = L"a service needs a name";
const wchar_t* const kCannotSaveCaption = L"Cannot save the list";
const wchar_t* const kListReadOnly =
    L"'%1' is shown read-only: %2. Lists are written only as your own files inside the models folder.";
const wchar_t* const kSpecifyNumber = L"Specify a Number";
const wchar_t* const kSpecifyAddress = L"Specify IP Address";
const wchar_t* const kWrongAddress = L"Wrong IP Address";
const wchar_t* const kWrongNumber = L"Wrong Number: a port is a number from 1 to 65535";
const wchar_t* const kWrongNumberBecause = L"Wrong Number: %1 is %2. A port is a number from 1 to 65535.";
const wchar_t* const kSpecifyService = L"Specify a Service";

// %5 appears twice, so both places show the same figure. The text says the need grows with the
// square of the events: twice the events in %1 means four times the memory in %2.
const wchar_t* const kTooManyTrainingEvents =
    L"Learning from %1 training events would need %2 of memory (the need grows with the square of the events), "
    L"and learning may take %3 of this computer's %4: at most %5 events fit. Enter %5 or less.";
const wchar_t* const kMaxTrainingEventsCaption = L"Maximum training events number";
const wchar_t* const kEveryEvent = L"every event";

// The leading spaces are part of the shown title, like those of the lower list's titles below.
const wchar_t* const kBaselineSettingsTitle = L"          Baseline Settings";
const wchar_t* const kTrainingPeriod = L"Training Period";
const wchar_t* const kFrom = L"From";
const wchar_t* const kTo = L"To";
const wchar_t* const kLastDays = L"Train on events from last X days";
const wchar_t* const kTrafficDirection = L"Traffic Direction";
const wchar_t* const kInternalInterfaces = L"Internal Interfaces";
const wchar_t* const kEditButton = L"Edit";
const wchar_t* const kTrafficTypeColumn = L"Traffic Type Column Name";
const wchar_t* const kTrafficType = L"Traffic Type";
// The category and the item carry the same words under two names, so changing one leaves the other
// as it is.
const wchar_t* const kDataFiltersCategory = L"Data Filters";
const wchar_t* const kDataFilters = L"Data Filters";
const wchar_t* const kFilterButton = L"...";
const wchar_t* const kSampling = L"Sampling";
const wchar_t* const kMaxTrainingEvents = L"Maximum training events number ";
const wchar_t* const kUseDefaultSampling = L"Use default sampling";
const wchar_t* const kSamplingCoefficient = L"Sampling coefficient";
const wchar_t* const kHoldoutCoefficient = L"Holdout coefficient";
const wchar_t* const kNo = L"No";
const wchar_t* const kYes = L"Yes";
const wchar_t* const kTrainSchedule = L"Train Schedule";
const wchar_t* const kClusterName = L"Cluster Name";
const wchar_t* const kAnalysisName = L"Analysis Name";
const wchar_t* const kStatus = L"Status";
const wchar_t* const kDetails = L"Details";
// The titles start with nine spaces and kClusterOutcomeLine starts with fourteen, so each
// cluster's outcome line shows indented under kLastTrainingOfClustersTitle.
const wchar_t* const kLastTrainingTitle = L"         Last training, %1: %2";
const wchar_t* const kLastTrainingOfClustersTitle = L"         Last training, %1:";
const wchar_t* const kClusterOutcomeLine = L"              %1: %2";
const wchar_t* const kLastTrainingOfClusterTitle = L"         Last training of %1, %2: %3";
const wchar_t* const kTrainingRunningTitle =
    L"         Training in progress: the outcome of each cluster shows here when it ends";
const wchar_t* const kLastTrainingNotRecordedTitle = L"         Last training: %1";
const wchar_t* const kLastTrainingOfClusterNotRecorded = L"         Last training of %1: %2";
// This is the dated form, whose %1 is when the baseline was saved; kTrainingNotRecordedUndated is
// the same words with no date.
const wchar_t* const kTrainingNotRecorded = L"not recorded; the baseline in place was saved %1";
const wchar_t* const kTrainingNotRecordedUndated = L"not recorded";
const wchar_t* const kMoreClusterOutcomes =
    L"         %1 more clusters: the page of each under \"Clusters\" says how its last training ended";

const wchar_t* const kEnableSequenceAnalysis = L"Enable Sequence Analysis";
const wchar_t* const kIncludeScanAnalysis = L"Include Scan Analysis Schema";
const wchar_t* const kPlaceholder = L"dummy";
const wchar_t* const kKnownServicePorts = L"Known Service Ports";
const wchar_t* const kExistingLocalAddresses = L"Existing Local Addresses";
const wchar_t* const kPublicServicePorts = L"Public Service Ports";
// Both suffixes begin with a space so they can be appended directly to a list's name:
// kKnownServicePorts followed by kDefaultListSuffix reads "Known Service Ports (default list)".
const wchar_t* const kDefaultListSuffix = L" (default list)";
const wchar_t* const kOwnListSuffix = L" (this family's own list)";
const wchar_t* const kInvalidPropertyValue = L"Invalid property value";
const wchar_t* const kSchemaItemsCaption = L"Analysis schema";
// %1 is how many items the schema reported and %2 is the id that none of them has.
const wchar_t* const kSchemaItemMissing =
    L"The analysis schema reported %1 items, but none has the id %2: the page does not pass it on.";

}  // namespace orvane::training_text
