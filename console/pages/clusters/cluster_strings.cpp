/*
 * Defines the fixed English texts used by the cluster pages and the event properties dialog, plus
 * withName, which puts a cluster name into a question text. Every text is a constant wide string
 * literal.
 */
#include "console/pages/clusters/cluster_strings.h"

namespace orvane::cluster_text {

const wchar_t* const kClusters = L"Clusters";
const wchar_t* const kColumnsCategory = L"Clusterization Columns";
const wchar_t* const kMiscCategory = L"Miscellaneous Model";
// Widths are passed as text because setColumnHeaders receives both headers and widths as arrays of
// strings.
const wchar_t* const kColumnWidth = L"150";
const wchar_t* const kDoNotUse = L"Do not use for clusterization";
const wchar_t* const kUse = L"Use for clusterization";
const wchar_t* const kCheckColumn = L"!";
const wchar_t* const kCheckColumnWidth = L"35";
// The leading spaces indent the title inside the upper decorator.
const wchar_t* const kEditableTitle = L"          Specify Clusterization settings";
const wchar_t* const kReadOnlyTitle = L"     Clusterization settings for models that are already trained are read-only";
const wchar_t* const kHowToTreat = L"How to treat unchecked clusters";
const wchar_t* const kProcess = L"Process";
const wchar_t* const kIgnore = L"Ignore";
const wchar_t* const kPutIntoMisc = L"Put unchecked clusters' data into miscellaneous cluster";
const wchar_t* const kNo = L"No";
const wchar_t* const kYes = L"Yes";
const wchar_t* const kMiscName = L"Miscellaneous cluster name";
const wchar_t* const kDefaultMiscName = L"Miscellaneous";
const wchar_t* const kDeleteClusterCaption = L"Delete Cluster";
// %1 is the cluster's name, filled in by withName before the question is asked.
const wchar_t* const kDeleteClusterQuestion =
    L"Do you wish to delete the cluster %1? Its model, its files and its classification results are deleted "
    L"with it.";

const wchar_t* const kTrainingResultsTitle = L"       Cluster Training Results";
const wchar_t* const kColumnValues = L"Cluster Column Values";
const wchar_t* const kGlobalCluster = L"Global Cluster";
const wchar_t* const kMiscCluster = L"Miscellaneous Cluster";
const wchar_t* const kTrainingResults = L"Training Results";
const wchar_t* const kEtta = L"Etta";
const wchar_t* const kQuadraticForm = L"Quadratic Form";
const wchar_t* const kBasisEventCount = L"Number of Basis Events";
const wchar_t* const kNotTrained = L"Cluster is not trained";
const wchar_t* const kLastTraining = L"Last training";
const wchar_t* const kLastTrainingOutcome = L"Outcome of the last training";
const wchar_t* const kNumberHeader = L"#";
const wchar_t* const kMembershipHeader = L"Membership";
const wchar_t* const kCleanModel = L"Clean Model";
const wchar_t* const kCleanModelStatus = L"Drop all training results for this model";
// The %1 is replaced by withName, the same way as in the delete question.
const wchar_t* const kCleanQuestion = L"Do you wish to discard all training and classification results for the cluster %1?";
const wchar_t* const kCleanCaption = L"Clean Cluster";
const wchar_t* const kTrainingSucceeded = L"Training succeeded";
const wchar_t* const kTrainingFailed = L"Training failed";
const wchar_t* const kNoDetails = L"Operation failed. No additional information is available.";

const wchar_t* const kEventProperties = L"Event Properties";
const wchar_t* const kBasisEvent = L"Basis Event";
const wchar_t* const kAnalyzedEvent = L"Analyzed Event";
const wchar_t* const kNameHeader = L"Name";
const wchar_t* const kImpactHeader = L"Impact";
// Shown for a negative membership, and for compared values when the explanation has no other
// event.
const wchar_t* const kNotAvailable = L"n/a";
// Fills value cells for rows that lie beyond the event's own rows when a sequence is longer.
const wchar_t* const kNullValue = L"<NULL>";
// Matches what shareText prints for zero parts, so a column without a share reads the same as one
// with a share of 0.
const wchar_t* const kZeroShare = L"0.00%";
// Label of the only result entry a basis event has.
const wchar_t* const kWithoutGlobalSequence = L"Without Global Sequence Analysis";
const wchar_t* const kClose = L"Close";

// Only the first "%1" is replaced. A text without it comes back unchanged. For example, the clean
// question with name "Host A" becomes "...results for the cluster Host A?".
std::wstring withName(const wchar_t* text, const std::wstring& name) {
  std::wstring out = text;
  if (const auto at = out.find(L"%1"); at != std::wstring::npos) out.replace(at, 2, name);
  return out;
}

}  // namespace orvane::cluster_text
