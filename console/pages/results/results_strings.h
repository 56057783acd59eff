// The texts of a cluster's classification results view.
#pragma once

namespace orvane::results_text {

extern const wchar_t* const kReportSettingsTitle;
extern const wchar_t* const kNotTrainedTitle;
extern const wchar_t* const kNoClusterTitle;
extern const wchar_t* const kUnreadableClusterTitle;
// formatMessage templates of the list's title, short enough for one line of a results pane.
// Unlisted findings: %1 of %2 findings none of whose events is among the %3 rows listed.
// Unlisted events: every finding has a row listed, but %1 of the %2 events they flag are not.
extern const wchar_t* const kUnlistedFindingsTitle;
// Unlisted rows, every finding and its events listed (or none found): %1 of the %2 events of
// the list lie beyond the %3 rows listed.
extern const wchar_t* const kUnlistedRowsTitle;
extern const wchar_t* const kUnlistedEventsTitle;
// The same where the analyst's milder marks (Mark as Good, a milder severity) moved events
// beyond the rows: all of them (%1 of the %2 events), or %3 of the %1 (%4 for the row limit).
extern const wchar_t* const kUnlistedEventsMarkedTitle;
extern const wchar_t* const kUnlistedEventsPartlyMarkedTitle;
// The same of findings: every event of all %1 unlisted findings (of %2; %3 rows) marked milder,
// or of %4 of them.
extern const wchar_t* const kUnlistedFindingsMarkedTitle;
extern const wchar_t* const kUnlistedFindingsPartlyMarkedTitle;
// The line of a title that says its results are of a stopped run (formatMessage; %1 the events
// they keep), a line of each else the stop cut following it; and the start of any other line of
// a title.
extern const wchar_t* const kStoppedRunTitle;
// After a stopped reading of the charts' points: %1 the rows charted, %2 the rows listed.
extern const wchar_t* const kChartsCutTitle;
extern const wchar_t* const kStoppedRunNothingTitle;
// The lines of a title about the runs (formatMessage): the last Analyze of the cluster (%1 when
// and what it read, %2 its outcome), the run that made the results when they are the last
// one's or no outcome of a later run is known (%1 when and what it read, %2 its outcome), the
// earlier run that made results a later run did not replace (%1 when and what it read; Unknown:
// results made before runs named themselves).
extern const wchar_t* const kLastAnalyzeTitle;
extern const wchar_t* const kResultsOfAnalyzeTitle;
extern const wchar_t* const kResultsOfAnalyzeOutcomeTitle;
// Of results whose run kept no record beside them (cut before it, or replaced by another's): %1
// when and what it read.
extern const wchar_t* const kResultsOfAnalyzeNotRecordedTitle;
extern const wchar_t* const kEarlierResultsTitle;
extern const wchar_t* const kEarlierResultsUnknownTitle;
extern const wchar_t* const kTitleIndent;
extern const wchar_t* const kReportColumns;
extern const wchar_t* const kDoNotShow;
extern const wchar_t* const kShow;
extern const wchar_t* const kDistinctCounter;
extern const wchar_t* const kThresholds;
extern const wchar_t* const kHigh;
extern const wchar_t* const kMedium;
extern const wchar_t* const kLow;
extern const wchar_t* const kCritical;
extern const wchar_t* const kReportingPeriod;
extern const wchar_t* const kFrom;
extern const wchar_t* const kTo;
extern const wchar_t* const kLastDays;
extern const wchar_t* const kDataFiltersCategory;
extern const wchar_t* const kDataFilters;
extern const wchar_t* const kFilterButton;
extern const wchar_t* const kSeverityLevels;
extern const wchar_t* const kNo;
extern const wchar_t* const kYes;
extern const wchar_t* const kOtherSettings;
extern const wchar_t* const kUseExhaustiveSearch;
extern const wchar_t* const kMaxAnalyzedEvents;
extern const wchar_t* const kMaxReportedEvents;
// What a maximum of 0 shows.
extern const wchar_t* const kEveryEvent;
extern const wchar_t* const kSortEvents;
extern const wchar_t* const kBySeverity;
extern const wchar_t* const kByDate;
extern const wchar_t* const kPrincipalVariablesComputation;
extern const wchar_t* const kForwardDifferences;
extern const wchar_t* const kInverseDifference;
extern const wchar_t* const kIncludePrincipalVariables;
extern const wchar_t* const kMembership;
extern const wchar_t* const kPrincipalVariables;
extern const wchar_t* const kColumnWidth;
// The progress window of a long reading of the charts' points: its first line (%1 events), a
// line each tenth (%1 of %2 events read, %3 per cent), and the last line of a stopped one (the
// charts show the first %1 of the %2 events).
extern const wchar_t* const kOpeningResults;
extern const wchar_t* const kReadingChartPoints;
extern const wchar_t* const kChartPointsRead;
extern const wchar_t* const kChartPointsStopped;
extern const wchar_t* const kCountingFindings;

}  // namespace orvane::results_text
