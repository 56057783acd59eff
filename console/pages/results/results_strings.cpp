/*
 * Holds the wide-character texts of a cluster's classification results view: title lines for the
 * list, the labels of its report settings, and the lines of the progress window. Texts containing
 * %1..%4 are templates that callers fill with formatMessage or QString::arg, and each number must
 * keep its place in the template. The title lines start with the same blank run as kTitleIndent,
 * so the lines of a title line up.
 */
#include "console/pages/results/results_strings.h"

namespace orvane::results_text {

const wchar_t* const kReportSettingsTitle = L"          Report Settings";
const wchar_t* const kNotTrainedTitle = L"         The model is not trained. No classification results are available.";
const wchar_t* const kNoClusterTitle =
    L"         The model has no clusters. Create a baseline first; then this report can be analyzed.";
// Ends with a space, so whatever the caller appends reads as a separate word.
const wchar_t* const kUnreadableClusterTitle = L"         No classification results are available. Cannot read the cluster ";
// For example, 3 findings of 10 beyond 500 listed rows read "3 of 10 findings lie beyond the 500
// rows listed".
const wchar_t* const kUnlistedFindingsTitle =
    L"         %1 of %2 findings lie beyond the %3 rows listed (Maximum number of reported events)";
const wchar_t* const kUnlistedEventsTitle =
    L"         Every finding is listed; %1 of their %2 events are not (Maximum number of reported events)";
// Each milder-mark variant differs from the unmarked text only by why the events or findings are
// unlisted; %3 and %4 split the same count %1.
const wchar_t* const kUnlistedEventsMarkedTitle =
    L"         Every finding is listed but %1 of their %2 events, which the analyst marked milder";
const wchar_t* const kUnlistedEventsPartlyMarkedTitle =
    L"         Every finding is listed but %1 of their %2 events: %3 the analyst marked milder, %4 beyond the rows "
    L"listed (Maximum number of reported events)";
const wchar_t* const kUnlistedFindingsMarkedTitle =
    L"         %1 of %2 findings lie beyond the %3 rows listed: the analyst marked each of their events milder";
const wchar_t* const kUnlistedFindingsPartlyMarkedTitle =
    L"         %1 of %2 findings lie beyond the %3 rows listed (Maximum number of reported events); the analyst "
    L"marked each event of %4 of them milder";
const wchar_t* const kUnlistedRowsTitle =
    L"         %1 of %2 events lie beyond the %3 rows listed (Maximum number of reported events)";
// Used after a stopped reading of chart points, when the charts hold fewer rows than the list.
const wchar_t* const kChartsCutTitle =
    L"         The charts show the first %1 of the %2 listed events: their reading was stopped";
const wchar_t* const kStoppedRunTitle =
    L"         Results of a stopped Analyze: they keep the %1 events classified before the stop";
const wchar_t* const kStoppedRunNothingTitle =
    L"         Results of a stopped Analyze: the stop came before any event was classified";
// lastAnalyzeLines fills %1 with runWhenAndSource and %2 with the record's outcome.
const wchar_t* const kLastAnalyzeTitle = L"         Last Analyze, %1: %2";
// Used when the results' run is the last one recorded and its outcome text is empty, as it is for
// a stopped run.
const wchar_t* const kResultsOfAnalyzeTitle = L"         Results of the Analyze of %1";
// Used when no record stands beside the results shown.
const wchar_t* const kResultsOfAnalyzeNotRecordedTitle =
    L"         Results of the Analyze of %1; its outcome was not recorded";
const wchar_t* const kResultsOfAnalyzeOutcomeTitle = L"         Results of the Analyze of %1: %2";
// Follows the last Analyze line when the results shown come from another run; the Unknown form is
// used when the results carry no stamp.
const wchar_t* const kEarlierResultsTitle = L"         These results are of an earlier Analyze, of %1";
const wchar_t* const kEarlierResultsUnknownTitle = L"         These results are of an earlier Analyze";
const wchar_t* const kTitleIndent = L"         ";
const wchar_t* const kReportColumns = L"Report Columns";
const wchar_t* const kDoNotShow = L"do not show";
const wchar_t* const kShow = L"show";
const wchar_t* const kDistinctCounter = L"DistinctCounter";
const wchar_t* const kThresholds = L"Severity Level Thresholds";
const wchar_t* const kHigh = L"High";
const wchar_t* const kMedium = L"Medium";
const wchar_t* const kLow = L"Low";
const wchar_t* const kCritical = L"Critical";
const wchar_t* const kReportingPeriod = L"Reporting Period";
const wchar_t* const kFrom = L"From";
const wchar_t* const kTo = L"To";
const wchar_t* const kLastDays = L"Classify events from last X days";
const wchar_t* const kDataFiltersCategory = L"Data Filters";
const wchar_t* const kDataFilters = L"Data Filters";
const wchar_t* const kFilterButton = L"...";
const wchar_t* const kSeverityLevels = L"Severity Levels";
const wchar_t* const kNo = L"No";
const wchar_t* const kYes = L"Yes";
const wchar_t* const kOtherSettings = L"Other Settings";
const wchar_t* const kUseExhaustiveSearch = L"Use Exhaustive Search";
const wchar_t* const kMaxAnalyzedEvents = L"Maximum number of analyzed events";
const wchar_t* const kMaxReportedEvents = L"Maximum number of reported events";
// Shown in place of a maximum of 0.
const wchar_t* const kEveryEvent = L"every event";
const wchar_t* const kSortEvents = L"Sort Events";
const wchar_t* const kBySeverity = L"By Severity";
const wchar_t* const kByDate = L"By Date";
const wchar_t* const kPrincipalVariablesComputation = L"Principal Variables Computation";
const wchar_t* const kForwardDifferences = L"Forward Differences";
const wchar_t* const kInverseDifference = L"Inverse Difference";
const wchar_t* const kIncludePrincipalVariables = L"Include Principal Variables into classification results";
const wchar_t* const kMembership = L"Membership";
const wchar_t* const kPrincipalVariables = L"Principal Variables";
// Kept as text, so a caller needing a number must convert it.
const wchar_t* const kColumnWidth = L"150";

const wchar_t* const kOpeningResults = L"Opening the results and sorting their events by membership";
const wchar_t* const kReadingChartPoints = L"Reading where the %1 events lie on the charts";
// Posted once per tenth read, e.g. 50000 of 500000 read gives "(10%)".
const wchar_t* const kChartPointsRead = L"%1 of %2 events read (%3%)";
// The last line before the window waits for OK after a stopped reading.
const wchar_t* const kChartPointsStopped =
    L"Stopped: the charts show the first %1 of the %2 events; the table lists every event.";
// The phase line shown before findings are counted, a step that a Stop does not cut short.
const wchar_t* const kCountingFindings = L"Counting the events the analyses found";

}  // namespace orvane::results_text
