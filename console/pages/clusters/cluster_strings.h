// The texts of the "Clusters" page, the trained cluster page and the "Event Properties" dialog.
#pragma once

#include <string>

namespace orvane::cluster_text {

// Texts of the clusterization settings page and its list.
extern const wchar_t* const kClusters;
extern const wchar_t* const kColumnsCategory;
extern const wchar_t* const kMiscCategory;
// Column widths in pixels, written as text.
extern const wchar_t* const kColumnWidth;
extern const wchar_t* const kDoNotUse;
extern const wchar_t* const kUse;
extern const wchar_t* const kCheckColumn;
extern const wchar_t* const kCheckColumnWidth;
extern const wchar_t* const kEditableTitle;
extern const wchar_t* const kReadOnlyTitle;
extern const wchar_t* const kHowToTreat;
extern const wchar_t* const kProcess;
extern const wchar_t* const kIgnore;
extern const wchar_t* const kPutIntoMisc;
extern const wchar_t* const kNo;
extern const wchar_t* const kYes;
extern const wchar_t* const kMiscName;
extern const wchar_t* const kDefaultMiscName;
extern const wchar_t* const kDeleteClusterCaption;
// Contains "%1" for the cluster's name; use withName.
extern const wchar_t* const kDeleteClusterQuestion;

// Texts of the trained cluster page.
extern const wchar_t* const kTrainingResultsTitle;
extern const wchar_t* const kColumnValues;
extern const wchar_t* const kGlobalCluster;
extern const wchar_t* const kMiscCluster;
extern const wchar_t* const kTrainingResults;
extern const wchar_t* const kEtta;
extern const wchar_t* const kQuadraticForm;
extern const wchar_t* const kBasisEventCount;
extern const wchar_t* const kNotTrained;
// The items of the cluster's last training: when (and what it read), and its outcome.
extern const wchar_t* const kLastTraining;
extern const wchar_t* const kLastTrainingOutcome;
// Headers of the basis event list: row number and membership.
extern const wchar_t* const kNumberHeader;
extern const wchar_t* const kMembershipHeader;
extern const wchar_t* const kCleanModel;
extern const wchar_t* const kCleanModelStatus;
// Contains "%1" for the cluster's name; use withName.
extern const wchar_t* const kCleanQuestion;
extern const wchar_t* const kCleanCaption;
extern const wchar_t* const kTrainingSucceeded;
extern const wchar_t* const kTrainingFailed;
// Shown when a failed operation gives no message of its own.
extern const wchar_t* const kNoDetails;

// Texts of the event properties dialog.
extern const wchar_t* const kEventProperties;
extern const wchar_t* const kBasisEvent;
extern const wchar_t* const kAnalyzedEvent;
extern const wchar_t* const kNameHeader;
extern const wchar_t* const kImpactHeader;
extern const wchar_t* const kNotAvailable;
extern const wchar_t* const kNullValue;
// The impact cell of a column that has no share.
extern const wchar_t* const kZeroShare;
extern const wchar_t* const kWithoutGlobalSequence;
// The dialog's only button.
extern const wchar_t* const kClose;

// text with its "%1" replaced by name.
std::wstring withName(const wchar_t* text, const std::wstring& name);

}  // namespace orvane::cluster_text
