/*
 * Defines the English texts the runs show in the progress window, message boxes, Status table,
 * results titles and e-mail reports. Texts holding %1, %2 and so on are patterns whose numbered
 * places are filled from an argument list in order; run_outcomes.cpp, for example, fills
 * kOutcomeNotKept with the cluster's name and then the error. Many texts come in pairs that the
 * caller chooses between: a singular and a plural, or one for a cluster that keeps its baseline
 * and one for a cluster with none. Lowercase texts without a final stop are clauses placed inside
 * other sentences.
 */
#include "console/runs/run_strings.h"

namespace orvane::run_text {

const wchar_t* const kProcessStatus = L"Process Status";
const wchar_t* const kStop = L"Stop";
const wchar_t* const kStopping = L"Stopping...";
const wchar_t* const kStopRunQuestion = L"The process is still running. Do you want to stop it?";
const wchar_t* const kOk = L"OK";
const wchar_t* const kAbortedByUser = L"Aborted by user";
// Each ends in a space, so whatever is placed right after it reads apart; only kTimeElapsed has a
// space before its colon.
const wchar_t* const kTimeElapsed = L"Time elapsed : ";
const wchar_t* const kTotalTimeElapsed = L"Total time elapsed: ";

// The Status table's words; statusText picks among these, kStopped and kMailingUnconfirmedStatus
// by the run's status and mail step.
const wchar_t* const kSuccessful = L"Successful";
const wchar_t* const kNotMailed = L"Not mailed";
const wchar_t* const kFailed = L"Failed";
const wchar_t* const kBaselineCreated = L"Baseline Created";
const wchar_t* const kNoDataFound = L"Process failed. No data found.";
const wchar_t* const kInsufficientData = L"Process failed. The volume of data is insufficient.";
const wchar_t* const kModelWithoutColumns = L"Can not train this model because it does not have columns.";
const wchar_t* const kWhereColumnsAreChosen =
    L"Choose its columns in Baseline Settings \u2192 Advanced \u2192 Data Structure, then create the baseline again.";
const wchar_t* const kOutOfMemory = L"System has run out of memory during execution of the task";
// %1 is the event count and %2 the memory that count needs. %3 is how much learning may take, and
// %5 is the computer's memory. %4 is the event limit to set.
const wchar_t* const kLearningTooLarge =
    L"Learning from %1 events needs %2 of memory, and learning may take %3 of this computer's %5 (the need grows "
    L"with the square of the events). Set \"Maximum training events number\" on the Baseline Settings page to %4 "
    L"or less, or train over a shorter period.";
// Takes the same places as kLearningTooLarge, except that %3 is the memory available now.
const wchar_t* const kLearningMemoryInUse =
    L"Learning from %1 events needs %2 of memory, and only %3 are available now: other programs hold the rest of "
    L"what learning may take of this computer's %5. Close them and train again, or set \"Maximum training events "
    L"number\" on the Baseline Settings page to %4 or less.";
const wchar_t* const kTrainFailed = L"Train failed: ";
const wchar_t* const kStartTraining = L"Start training";
const wchar_t* const kGenerateClusters = L"Generate clusters";
const wchar_t* const kPleaseWait = L"Please wait while Orvane is processing the data.";
const wchar_t* const kMayTakeLong = L"If size of the data is large - it may take minutes or hours to finish.";
const wchar_t* const kEndTraining = L"End training";
// kClusterLine and kModelLine end in a space before the name; kModelLineSeparator comes between a
// name and what follows it.
const wchar_t* const kClusterLine = L"Cluster ";
const wchar_t* const kModelLine = L"Model ";
const wchar_t* const kModelLineSeparator = L" : ";
const wchar_t* const kTrainingModelFailed = L"Training model ";
// runWhenAndSource fills %1 with the runTimeText time and %2 with the source. It uses this text
// only when the source is not empty.
const wchar_t* const kRunWhenAndSource = L"%1, which read %2";
// These start with "; " so they can follow the run's time and source in one line; %1 is a period
// text or a filter.
const wchar_t* const kRunPeriod = L"; period: %1";
const wchar_t* const kRunFilter = L"; filter: %1";
const wchar_t* const kPeriodAllData = L"all data";
// The period forms; in kPeriodLastDays, %1 is the number of days and %2 and %3 are the bounds.
const wchar_t* const kPeriodFromTo = L"from %1 to %2";
const wchar_t* const kPeriodFrom = L"from %1";
const wchar_t* const kPeriodUpTo = L"up to %1";
const wchar_t* const kPeriodLastDays = L"the last %1 days, from %2 to %3";
const wchar_t* const kFilterWithoutText = L"(a filter that cannot be written as text)";
// %1 is the file and %2 how many events it holds. %3 is the quoted name and %4 when the Analyze
// ran. The Unnamed form drops %4 for results that name no run.
const wchar_t* const kExportedFileOfRun = L"%1 holds %2 of the events of '%3', from the Analyze of %4.";
const wchar_t* const kExportedFileOfUnnamedRun =
    L"%1 holds %2 of the events of '%3', from an Analyze that its results do not name.";
const wchar_t* const kMailResultsOfAnotherAnalyze =
    L"These results are of another Analyze than the one this mail follows: of %1.";
const wchar_t* const kExportOfEarlierAnalyze =
    L"The export of '%1' holds results of an earlier Analyze than its last one: of %2.";
const wchar_t* const kNoClusterMade = L"No cluster was made, and the baseline is as it was.";
// %1 is the cluster's shown name and %2 the exception's message, converted from UTF-8.
const wchar_t* const kOutcomeNotKept = L"The outcome of %1 could not be kept for its page: %2";
// Whether a stopped training says the baseline was kept depends on whether the cluster had one
// before; %1 names the cluster.
const wchar_t* const kTrainingStoppedBaselineKept = L"Stopped; %1 keeps the baseline it had before this training";
const wchar_t* const kTrainingStoppedNoBaseline = L"Stopped; %1 has no baseline yet: nothing was kept of this training";
// Cut forms are for a cluster trained when the stop came. NotRun forms are for a cluster the stop
// came before. EndedByFailure forms name in %1 what failed first.
const wchar_t* const kTrainingCutBaselineKept =
    L"Stopped while the cluster was trained: it keeps the baseline it had before this training";
const wchar_t* const kTrainingCutNoBaseline =
    L"Stopped while the cluster was trained: it has no baseline yet, and nothing of this training was kept";
const wchar_t* const kTrainingNotRunBaselineKept =
    L"Not trained: the training was stopped before this cluster, which keeps the baseline it had";
const wchar_t* const kTrainingNotRunNoBaseline =
    L"Not trained: the training was stopped before this cluster, which has no baseline yet";
const wchar_t* const kTrainingEndedByFailureBaselineKept =
    L"Not trained: the training ended at the failure of %1; this cluster keeps the baseline it had";
const wchar_t* const kTrainingEndedByFailureNoBaseline =
    L"Not trained: the training ended at the failure of %1; this cluster has no baseline yet";
const wchar_t* const kNoTrainingSource =
    L"No Data Source with training data was specified. Training can not be performed.";
const wchar_t* const kNoTrainingSourceCaption = L"No Training Data Source Specified";
// %1 is the number of distinct combinations found and %2 the number of clusters listed.
const wchar_t* const kManyClustersQuestion =
    L"The training data holds %1 distinct combinations of the clusterization columns, more than the "
    L"%2 clusters the Clusters page lists. Create a cluster for each of them?";
const wchar_t* const kManyClustersCaption = L"Generate clusters";
const wchar_t* const kSchemaFailed = L"Analysis schema ";
const wchar_t* const kStartClassification = L"Start classification";
const wchar_t* const kClassificationFailed = L"Classification failed: ";
const wchar_t* const kAnalysisCompleted = L"Analysis Completed";
// %1 is the schema and %2 what went wrong.
const wchar_t* const kSchemaRunFailed = L"Analysis schema %1 failed: %2";
const wchar_t* const kNothingRated = L"Process failed. No event was rated: the cluster is not trained.";
const wchar_t* const kEndClassification = L"End classification";
// %1 is the number of events kept; kStoppedResultsUnchanged is the form for a stop that came
// before any event was classified.
const wchar_t* const kStoppedResultsKept = L"Stopped; the results keep the %1 events classified before the stop";
const wchar_t* const kStoppedResultsUnchanged =
    L"Stopped before any event was classified: nothing of this Analyze is kept, and the results are as they were";
const wchar_t* const kResultsAsTheyWere = L"The results are as they were.";
const wchar_t* const kClusterNotAnalyzedByStop =
    L"Not analyzed: the Analyze was stopped before this cluster, and its results are as they were";
const wchar_t* const kStoppingClassification = L"Stopping classification ";
const wchar_t* const kSkipSchema = L"Skip Schema ";
// The caption is kept in lowercase.
const wchar_t* const kTrustedNetworksMissing = L"Please, specify 'Trusted Interfaces' or 'Trusted IP networks'";
const wchar_t* const kTrustedNetworksMissingCaption = L"internal interfaces";

const wchar_t* const kExportStarts = L"Export";
const wchar_t* const kExportingCluster = L"Exporting '%1' to %2";
// %1 is the rows written, %2 all rows and %3 the share in percent.
const wchar_t* const kExportRowsWritten = L"%1 of %2 rows written (%3%)";
// These clauses have no capital or final stop, so they fit inside a longer sentence.
const wchar_t* const kExportCutByStop = L"the Export was stopped while its file was written";
const wchar_t* const kExportNotReachedByStop = L"the Export was stopped before it";
// %1 is the file that was not written.
const wchar_t* const kExportFileStopped =
    L"Stopped: %1 was not written; a file that was there before is as it was.";
// %1 is the files written and %2 the clusters; the text ends in a colon, with the clusters that
// have no file after it.
const wchar_t* const kExportFolderStopped =
    L"Stopped: %1 of the %2 clusters' files were written. These clusters have none (a file that was there before "
    L"under the name is as it was):";
const wchar_t* const kExportNotWritten = L"Export Failed: the cluster has no results, or its file could not be written.";
const wchar_t* const kSendingMail = L"Sending e-mail report";
const wchar_t* const kMailSettingsMissing = L"Please, specify all e-mail addresses and smtp server.";
const wchar_t* const kExportFailed = L"Export Failed";
// %1 is the server.
const wchar_t* const kCantConnectToSmtp = L"Can't connect to smtp-server %1";
// kRefusedRecipient words a single refused recipient, %1, with %2 in parentheses; the two refused
// texts take the recipients as %1.
const wchar_t* const kMailRecipientsRefused = L"The smtp-server refused %1.";
const wchar_t* const kMailAllRecipientsRefused = L"the smtp-server refused every recipient: %1";
const wchar_t* const kRefusedRecipient = L"%1 (%2)";
const wchar_t* const kMailingOk = L"Mailing OK";
const wchar_t* const kMailingFailed = L"Mailing Failed";
// kMailingStopped and the kMailWait clauses are lowercase parts of longer sentences. The kMailWait
// ones read as the %2 of kMailingUnconfirmed, after "when".
const wchar_t* const kMailingStopped = L"the run was stopped before the report was sent";
// %1 is the recipients and %2 the time the server accepted the report.
const wchar_t* const kMailSentTo = L"Sent to %1: the smtp-server accepted the report at %2.";
const wchar_t* const kMailSentBeforeStop = L"The Stop came once the smtp-server had the whole report: a sent report cannot be called back.";
// %1 is the recipients of the report.
const wchar_t* const kMailingUnconfirmed =
    L"Mailing not confirmed: the smtp-server had the whole report for %1 but had not answered when %2, so it may "
    L"have been delivered.";
const wchar_t* const kMailWaitStopped = L"the run was stopped";
const wchar_t* const kMailWaitTimedOut = L"the time to wait for its answer was up";
const wchar_t* const kMailWaitBrokenOff = L"the connection broke off (%1)";
const wchar_t* const kMailingUnconfirmedStatus = L"Mailing Unconfirmed";
const wchar_t* const kMailSubject = L"Orvane Report";
const wchar_t* const kMailAttachmentName = L"orvane2export.csv";
// The e-mail body lines each take one value; kMailBodyFindings takes a count of findings and a
// count of flagged events.
const wchar_t* const kMailBodyReport = L"Report: %1";
const wchar_t* const kMailBodyModel = L"Model: %1";
const wchar_t* const kMailBodyCluster = L"Cluster: %1";
const wchar_t* const kMailBodyAnalyzed = L"Analyzed: %1";
const wchar_t* const kMailBodyEvents = L"Events in the results: %1";
const wchar_t* const kMailBodyFindings = L"Findings of the analysis schemas: %1, flagging %2 of the events";
// Adds the full stop to a sentence about lines left out, which comes without one.
const wchar_t* const kMailBodyLinesLeftOut = L"%1.";
const wchar_t* const kMailBodyNoLineLeftOut = L"No damaged line of the source was left out.";
const wchar_t* const kMailBodyAttachmentWhole = L"The attached file holds all %1 of them.";
// %1 is the number of events attached and %2 the report's limit on them.
const wchar_t* const kMailBodyAttachmentCut =
    L"The attached file holds the %1 least typical of them: the report's \"Maximum Records in Email Report\" is %2.";
const wchar_t* const kClusterNotTrained = L"Cluster is not trained";

// Progress lines that say which step of a training or classification is running.
const wchar_t* const kCountingEvents = L"Counting the events";
const wchar_t* const kReadingEvents = L"Reading the events";
const wchar_t* const kLearningFromEvents = L"Learning from %1 events";
const wchar_t* const kCopyingForSchemas = L"Copying the training events for the analysis schemas";
const wchar_t* const kTrainingSchema = L"Training analysis schema %1";
const wchar_t* const kClassifyingEvents = L"Reading and classifying the events";
const wchar_t* const kEventsClassified = L"%1 events read and classified";
const wchar_t* const kRunningSchema = L"Running analysis schema %1";
// %1 is the schema, %2 the events read so far, %3 all events and %4 the pass number.
const wchar_t* const kSchemaRowsRead = L"%1: %2 of the %3 events read (pass %4)";
const wchar_t* const kChoosingLeastTypical = L"Choosing the least typical events";
// %1 lists the cut schemas; kSchemaCut and kSchemaNotRun each word one schema, named by %1.
const wchar_t* const kSchemasCutByStop = L"Analysis schemas cut by the stop: %1";
const wchar_t* const kSchemaCut = L"%1 (stopped while it ran: none of its findings are kept)";
const wchar_t* const kSchemaNotRun = L"%1 (not run)";
const wchar_t* const kListSeparator = L", ";
const wchar_t* const kLeastTypicalNotChosen =
    L"The least typical events were not chosen: the results hold every event classified";
const wchar_t* const kStopped = L"Stopped";
// kLineLeftOut uses only %2, so it takes the same arguments as kLinesLeftOut: %1 the count and %2
// the place. The place is worded by kLineOfFile, kRowOfStoredLog or kSomeLineOfFile.
// kLinesLeftOutNowhere is the form with no place.
const wchar_t* const kLinesLeftOut = L"%1 damaged lines of the source were left out, the first at %2";
const wchar_t* const kLineLeftOut = L"A damaged line of the source was left out, at %2";
// Each passed-over kind has a plural taking the count as %1 and a singular with the 1 written in.
const wchar_t* const kOtherMessagesNotRead =
    L"%1 lines of other messages (denied connections, …) are not read by this type";
const wchar_t* const kOtherMessageNotRead =
    L"1 line of another message (a denied connection, …) is not read by this type";
const wchar_t* const kOtherDevicesNotRead = L"%1 lines of other devices or programs are not read";
const wchar_t* const kOtherDeviceNotRead = L"1 line of another device or program is not read";
const wchar_t* const kClosingsWithoutOpeningNotRead = L"%1 Teardowns without their Built in the log are not read";
const wchar_t* const kClosingWithoutOpeningNotRead = L"1 Teardown without its Built in the log is not read";
const wchar_t* const kLinesLeftOutNowhere = L"%1 damaged lines of the source were left out";
const wchar_t* const kLineOfFile = L"line %1 of %2";
const wchar_t* const kRowOfStoredLog = L"row %1 of the stored log";
const wchar_t* const kSomeLineOfFile = L"a line of %1";
// The same ". " that joinedSentences places between two sentences.
const wchar_t* const kDetailsSeparator = L". ";
// %1 is the clock the log was read in and %2 the time of the change (see kChangeTime). %4 is the
// span, such as kHour or kMinutes, and %5 a count such as kStamps. %6 is the data source setting
// that states the clock.
const wchar_t* const kStampsInSkippedHour =
    L"The stamps look like another clock than %1: the log holds %5 inside the %4 the zone skips at %2, which a "
    L"device on its time never writes (read with the offset before the change); if the device keeps UTC or another "
    L"clock, set \"%6\" of the data source to it";
const wchar_t* const kStampsRunThroughRepeated =
    L"The stamps look like another clock than %1: the log runs through the %4 the zone repeats from %2 and on "
    L"without stepping back; if the device keeps UTC or another clock, set \"%6\" of the data source to it";
// Here %1 is the zone and %2 the change's time; %4 is the span repeated and %5 the count of rows
// placed.
const wchar_t* const kRowsPlacedByOrder =
    L"Placed by the log's order in the first pass of the %4 %1 repeats from %2: %5, since the log did not step back "
    L"through it and its order cannot tell the two passes apart";
// %1 is the clock and %2 the time of its change.
const wchar_t* const kReadInDatabaseOrder =
    L"The table keeps no order of writing (no row number or identity column): it was read in the order the "
    L"database returned, across the change of %1 at %2, and the two passes of a repeated hour cannot be told apart";
const wchar_t* const kOneStamp = L"1 stamp";
const wchar_t* const kStamps = L"%1 stamps";
const wchar_t* const kOneRow = L"1 row";
const wchar_t* const kRows = L"%1 rows";
const wchar_t* const kChangeTime = L"%1 on %2";
const wchar_t* const kAnHour = L"an hour";
const wchar_t* const kHour = L"hour";
const wchar_t* const kMinutes = L"%1 minutes";

// %1 is the W3C log being converted.
const wchar_t* const kConvertingW3CLog = L"Converting the W3C log %1 to a comma-separated file";
// %1 is the megabytes read, %2 the whole size and %3 the share in percent. kW3CLogBytesRead gives
// the amount read alone.
const wchar_t* const kW3CLogPartRead = L"%1 MB of %2 MB read (%3%)";
const wchar_t* const kW3CLogBytesRead = L"%1 MB read";
// %1 is the log and %2 the copy the data source still reads.
const wchar_t* const kW3CStoppedKeepsCopy =
    L"Stopped: %1 was not converted. The data source still reads the copy made before: %2";
const wchar_t* const kW3CStoppedKeepsSource =
    L"Stopped: %1 was not converted. The data source stays as it was: it reads no copy of a W3C log.";

}  // namespace orvane::run_text
