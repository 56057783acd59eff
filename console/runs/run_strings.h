// The texts of the console's runs and their progress window.
#pragma once

namespace orvane::run_text {

extern const wchar_t* const kProcessStatus;
extern const wchar_t* const kStop;
extern const wchar_t* const kStopping;
extern const wchar_t* const kStopRunQuestion;
extern const wchar_t* const kOk;
extern const wchar_t* const kAbortedByUser;
extern const wchar_t* const kTimeElapsed;
extern const wchar_t* const kTotalTimeElapsed;

extern const wchar_t* const kSuccessful;
// The status of an Analyze that completed while its e-mail report was not sent.
extern const wchar_t* const kNotMailed;
extern const wchar_t* const kFailed;
extern const wchar_t* const kBaselineCreated;
extern const wchar_t* const kNoDataFound;
extern const wchar_t* const kInsufficientData;
extern const wchar_t* const kModelWithoutColumns;
// Follows kModelWithoutColumns: where a custom model's columns are chosen in the scope tree.
extern const wchar_t* const kWhereColumnsAreChosen;
extern const wchar_t* const kOutOfMemory;
// %1 events need %2; %3 the memory learning may take of the computer's %5 (or, InUse, what is
// available now); %4 the events that fit.
extern const wchar_t* const kLearningTooLarge;
extern const wchar_t* const kLearningMemoryInUse;
extern const wchar_t* const kTrainFailed;
extern const wchar_t* const kStartTraining;
extern const wchar_t* const kGenerateClusters;
extern const wchar_t* const kPleaseWait;
extern const wchar_t* const kMayTakeLong;
extern const wchar_t* const kEndTraining;
extern const wchar_t* const kClusterLine;
extern const wchar_t* const kModelLine;
extern const wchar_t* const kModelLineSeparator;
extern const wchar_t* const kTrainingModelFailed;
// A training stopped inside a cluster's: %1 the cluster's shown name.
extern const wchar_t* const kTrainingStoppedBaselineKept;
extern const wchar_t* const kTrainingStoppedNoBaseline;
// The Status table's rows of a stopped training: the cluster whose training the stop cut, and
// those it came before, each as it keeps its baseline or has none.
extern const wchar_t* const kTrainingCutBaselineKept;
extern const wchar_t* const kTrainingCutNoBaseline;
extern const wchar_t* const kTrainingNotRunBaselineKept;
extern const wchar_t* const kTrainingNotRunNoBaseline;
// The Status table's rows of the clusters after one whose training failed, which ended the run:
// %1 that cluster's shown name.
extern const wchar_t* const kTrainingEndedByFailureBaselineKept;
extern const wchar_t* const kTrainingEndedByFailureNoBaseline;
// When a run's outcome was reached and what the run read: %1 when, %2 what.
extern const wchar_t* const kRunWhenAndSource;
// What names a run beside its time and source (run_naming.h): the period it applied and the
// report's filter.
extern const wchar_t* const kRunPeriod;
extern const wchar_t* const kRunFilter;
extern const wchar_t* const kPeriodAllData;
extern const wchar_t* const kPeriodFromTo;
extern const wchar_t* const kPeriodFrom;
extern const wchar_t* const kPeriodUpTo;
// %1 the days, %2 and %3 the dates they run from and to.
extern const wchar_t* const kPeriodLastDays;
extern const wchar_t* const kFilterWithoutText;
// In the Export's box, of each file written: %1 the file, %2 its rows, %3 the cluster, %4 the
// name of the run its results are of (run_naming.h); without %4 for results that name no run.
extern const wchar_t* const kExportedFileOfRun;
extern const wchar_t* const kExportedFileOfUnnamedRun;
// In the mail of results another run made (another process replaced them): %1 that run's name.
extern const wchar_t* const kMailResultsOfAnotherAnalyze;
// In the Export's box: %1 the cluster, %2 the name of the run its results are of.
extern const wchar_t* const kExportOfEarlierAnalyze;
// Follows kNoDataFound: a first training that read no event made no cluster.
extern const wchar_t* const kNoClusterMade;
// A run's outcome of a cluster could not be kept for its pages: %1 the cluster, %2 why.
extern const wchar_t* const kOutcomeNotKept;
extern const wchar_t* const kNoTrainingSource;
extern const wchar_t* const kNoTrainingSourceCaption;
extern const wchar_t* const kManyClustersQuestion;
extern const wchar_t* const kManyClustersCaption;
extern const wchar_t* const kSchemaFailed;
extern const wchar_t* const kStartClassification;
extern const wchar_t* const kClassificationFailed;
// A classification's analysis schema that failed: %1 its file, %2 why.
extern const wchar_t* const kSchemaRunFailed;
extern const wchar_t* const kAnalysisCompleted;
// An untrained cluster whose precedents and rules rated none of its events.
extern const wchar_t* const kNothingRated;
extern const wchar_t* const kEndClassification;
extern const wchar_t* const kStoppedResultsKept;
extern const wchar_t* const kStoppedResultsUnchanged;
// Follows kNoDataFound: a run that read no event leaves the results as they were.
extern const wchar_t* const kResultsAsTheyWere;
// A cluster of a report's Analyze that a Stop came before.
extern const wchar_t* const kClusterNotAnalyzedByStop;
extern const wchar_t* const kStoppingClassification;
extern const wchar_t* const kSkipSchema;
extern const wchar_t* const kTrustedNetworksMissing;
extern const wchar_t* const kTrustedNetworksMissingCaption;
// The report's Export behind the progress window: its first line; each cluster's file as it
// starts (%1 the cluster, %2 the file); a line at each tenth of a large file (%1 of %2 rows,
// %3 per cent); why a cluster has no file after a Stop (it cut its writing, or came before it).
extern const wchar_t* const kExportStarts;
extern const wchar_t* const kExportingCluster;
extern const wchar_t* const kExportRowsWritten;
extern const wchar_t* const kExportCutByStop;
extern const wchar_t* const kExportNotReachedByStop;
// The last lines of a stopped Export: of one file (%1), and of a folder's files (%1 the files
// written of %2, the clusters without one named after it).
extern const wchar_t* const kExportFileStopped;
extern const wchar_t* const kExportFolderStopped;
extern const wchar_t* const kExportNotWritten;
extern const wchar_t* const kSendingMail;
extern const wchar_t* const kMailSettingsMissing;
extern const wchar_t* const kExportFailed;
// %1 the server and its port ("mail.site.example, port 25").
extern const wchar_t* const kCantConnectToSmtp;
// After kMailSentTo when the server refused some of the recipients; %1 the refused, each as
// kRefusedRecipient (%1 the address, %2 the server's answer), kListSeparator between them.
extern const wchar_t* const kMailRecipientsRefused;
// The reason of a mail the server refused every recipient of; %1 as above.
extern const wchar_t* const kMailAllRecipientsRefused;
extern const wchar_t* const kRefusedRecipient;
extern const wchar_t* const kMailingOk;
extern const wchar_t* const kMailingFailed;
extern const wchar_t* const kMailingStopped;
// %1 the recipient, %2 when the server accepted the report.
extern const wchar_t* const kMailSentTo;
// Follows kMailSentTo when the run was stopped once the server had the whole report.
extern const wchar_t* const kMailSentBeforeStop;
// %1 the recipient, %2 what ended the wait for the server's answer (one of the three below).
extern const wchar_t* const kMailingUnconfirmed;
extern const wchar_t* const kMailWaitStopped;
extern const wchar_t* const kMailWaitTimedOut;
// %1 the mail library's reason.
extern const wchar_t* const kMailWaitBrokenOff;
// The Status column of an Analyze whose mail failed, or may not have been delivered.
extern const wchar_t* const kMailingUnconfirmedStatus;
extern const wchar_t* const kMailSubject;
extern const wchar_t* const kMailAttachmentName;
// The lines of the mailed report's body; %1 (and %2) as each says.
extern const wchar_t* const kMailBodyReport;
extern const wchar_t* const kMailBodyModel;
extern const wchar_t* const kMailBodyCluster;
extern const wchar_t* const kMailBodyAnalyzed;
extern const wchar_t* const kMailBodyEvents;
// %1 the findings of the analysis schemas, %2 the events they flag.
extern const wchar_t* const kMailBodyFindings;
// %1 what linesLeftOutText says of them; NoLineLeftOut when there were none.
extern const wchar_t* const kMailBodyLinesLeftOut;
extern const wchar_t* const kMailBodyNoLineLeftOut;
// %1 the rows attached.
extern const wchar_t* const kMailBodyAttachmentWhole;
// %1 the rows attached, %2 the report's limit.
extern const wchar_t* const kMailBodyAttachmentCut;
extern const wchar_t* const kClusterNotTrained;
// The conversion of a W3C log: %1 the log's path; %1 megabytes read of %2 (%3 per cent); %1
// megabytes read of a log whose size is not known.
extern const wchar_t* const kConvertingW3CLog;
extern const wchar_t* const kW3CLogPartRead;
extern const wchar_t* const kW3CLogBytesRead;
// A stopped conversion's last line: %1 the log; %2 the copy the data source still reads.
extern const wchar_t* const kW3CStoppedKeepsCopy;
extern const wchar_t* const kW3CStoppedKeepsSource;

// The steps of a run, each listed as it starts. %1 the number of events, or an analysis
// schema's file name.
extern const wchar_t* const kCountingEvents;
extern const wchar_t* const kReadingEvents;
extern const wchar_t* const kLearningFromEvents;
extern const wchar_t* const kCopyingForSchemas;
extern const wchar_t* const kTrainingSchema;
extern const wchar_t* const kClassifyingEvents;
// How far the reading and classifying has got, once a second: %1 the events classified so far.
extern const wchar_t* const kEventsClassified;
extern const wchar_t* const kRunningSchema;
// How far a running schema has read the stored events: its file, the rows of the pass read, the
// events stored, the pass.
extern const wchar_t* const kSchemaRowsRead;
extern const wchar_t* const kChoosingLeastTypical;
// What a Stop cut of a classification: %1 the schemas, each named by kSchemaCut or kSchemaNotRun
// (%1 its file name) and joined by kListSeparator.
extern const wchar_t* const kSchemasCutByStop;
extern const wchar_t* const kSchemaCut;
extern const wchar_t* const kSchemaNotRun;
extern const wchar_t* const kListSeparator;
extern const wchar_t* const kLeastTypicalNotChosen;
// The status of a cluster whose classification a Stop ended.
extern const wchar_t* const kStopped;
// The lines a run's source left out as damaged (formatMessage templates): %1 their number, %2
// where the first lies: kLineOfFile (%1 its number, %2 the file), kRowOfStoredLog (%1 the
// row's number) or kSomeLineOfFile (%1 the file). kLinesLeftOutNowhere when it is not known.
extern const wchar_t* const kLinesLeftOut;
extern const wchar_t* const kLineLeftOut;
extern const wchar_t* const kLinesLeftOutNowhere;
// Messages of the source that are not events of the type (a firewall's denied connections beside
// its connections); %1 the lines.
extern const wchar_t* const kOtherMessagesNotRead;
extern const wchar_t* const kOtherMessageNotRead;
// Lines without the tag of the log's device (a central syslog server writes a site's devices
// into one file); %1 the lines.
extern const wchar_t* const kOtherDevicesNotRead;
extern const wchar_t* const kOtherDeviceNotRead;
// Closing messages of connections whose opening the log does not hold (a log starts while
// connections are open); %1 the messages.
extern const wchar_t* const kClosingsWithoutOpeningNotRead;
extern const wchar_t* const kClosingWithoutOpeningNotRead;
extern const wchar_t* const kLineOfFile;
extern const wchar_t* const kRowOfStoredLog;
extern const wchar_t* const kSomeLineOfFile;
// What a log's stamps said about a change of the stated zone's clocks inside the log: %1 the
// zone's name, %2 when the change took effect, as kChangeTime gives it (%1 the local time, %2 the
// date: a skipped hour's start as the clocks before the change show it, a repeated hour's start),
// %3 the change's length (kAnHour, or kMinutes with %1 their number), %4 the same as a noun
// (kHour, or kMinutes), %5 a count of stamps or rows (kOneStamp/kStamps, kOneRow/kRows), %6 the
// setting's caption.
extern const wchar_t* const kStampsInSkippedHour;
extern const wchar_t* const kStampsRunThroughRepeated;
extern const wchar_t* const kRowsPlacedByOrder;
extern const wchar_t* const kReadInDatabaseOrder;
extern const wchar_t* const kOneStamp;
extern const wchar_t* const kStamps;
extern const wchar_t* const kOneRow;
extern const wchar_t* const kRows;
extern const wchar_t* const kChangeTime;
extern const wchar_t* const kAnHour;
extern const wchar_t* const kHour;
extern const wchar_t* const kMinutes;
// Joins a row's outcome and what is told besides it in the Status table.
extern const wchar_t* const kDetailsSeparator;

}  // namespace orvane::run_text
