// A model family on disk:
//
//   <type folder>/<family>.xml                 the family file (model sections and configuration)
//   <type folder>/<family>/                    the family folder
//     cluster-<GUID>.clu                       a cluster descriptor (root "ClusterDescriptor":
//                                              "miscModel", "miscName" or "ColumnValue" children)
//     cluster-<GUID>.xml                       the cluster's model document
//     <variety>-<GUID>.xmldata                 trained data of the cluster
//     <report>.cln                             a report descriptor (root "Classification")
//     <report>/cluster-<GUID>.clu              the report covers the cluster (its own settings)
//     <report>/cluster-<GUID>.mdb              the cluster's results in the report
//
// Names given by the user are checked (store_names.h) before they become paths, and unique
// names are checked against memory and disk ignoring case. Creations and deletions are ordered
// so that a failure leaves memory and disk agreeing: what defines an object on disk (a cluster's
// descriptor, a report's descriptor) is written last when creating and removed first when
// deleting, and a half-made object is removed again.
//
// Opening reads the family folder in sorted order; a cluster descriptor or report that cannot be
// read is skipped and described in problems(), so one damaged file does not hide the family. A
// report folder without its descriptor is never removed here (a cut creation's is undone by the
// tree from its record before the family is read): it is kept and named in problems(), as it may
// be a folder of the user's; a descriptor without its folder gets one (not while an intent
// record names the report, or one of the family that does not read might: a problem instead),
// and a report without a cluster's marker gets it (all
// three only while no live operation holds the family folder: creating, renaming and deleting
// a report and a training hold it shared), the unfinished results a cut classification left
// in a report folder go, a journal a cut write left beside results is rolled back or removed
// (unfinished_results.h), and so do the staged trained data of a training cut before it was
// published (cluster_training_publication.h); repairs() says what was done.
//
// Creating, renaming and deleting a report, deleting a cluster (its record lists the exact
// names of its files) and cleaning the training of the family or of one cluster (the results of
// every report, then the learning results), write an intent record beside the
// family (store_intent.h) first, so that the tree completes them at its next start when a crash cuts them. Deleting a
// report checks its folder first: a file this program did not make refuses the delete, and so
// does an unfinished rename of the report. A report whose recorded deletion (live, or one a start
// could not finish) has moved its folder out of the tree does not show; a report whose cut rename a
// start could not complete shows what its folder holds, where the rename left it; a deleted
// report's folder beside it (deletion_folder.h) is left to its record.
//
// Failures: std::runtime_error with the system's text for file operations, the XML layer's
// errors for documents. One thread at a time.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/store/forwarding_serializers.h"
#include "analysis/store/model_tree.h"
#include "analysis/store/store_intent.h"

namespace orvane {

class XmlFamilyConfig;
class FileSystemModelFamily;

// Thrown by opening a family whose folder is missing because another process is deleting or
// renaming it (its intent record says so, or its model file has gone since): nothing was made.
struct FamilyChangedMeanwhile : std::runtime_error {
  explicit FamilyChangedMeanwhile(const std::wstring& familyFile);
};

class FileSystemClassification final : public Classification {
 public:
  // dataFolder: where the report's folder is when that is not under its name, as a cut rename
  // that could not be completed left it; "" for its own.
  FileSystemClassification(std::wstring name, FileSystemModelFamily* family, std::wstring dataFolder = {});

  void deleteAllClusterResults() override;
  // Writes an empty marker unless one is there.
  void addCluster(const ConcreteModel& model) override;
  void deleteClusterResults(const ConcreteModel& model, bool alsoMarker) override;
  // <family folder>/<name>, or the data folder it was made with
  std::wstring folderPath() const override;
  // <family folder>/<name>.cln
  std::wstring descriptorPath() const;
  // <folder>/cluster-<GUID>.clu
  std::wstring markerPath(const ConcreteModel& model) const;

 private:
  // <family folder>/<name>
  std::wstring ownFolder() const;

  FileSystemModelFamily* owner_;
  std::wstring dataFolder_;  // "" for the own folder
};

class FileSystemModelFamily final : public ModelFamily {
 public:
  // Opens the family of familyFile (<type folder>/<name>.xml), creating its folder when missing
  // (described in problems()) and the report "Report1" when it has none; without
  // repairCutWork, what cut operations left (see above) is neither looked at nor repaired. A
  // family file that cannot be read as a document throws what the XML layer throws
  // (xml_load_error) before anything is written.
  explicit FileSystemModelFamily(const std::wstring& familyFile, bool repairCutWork = true);
  // Opens the family of familyFile, whose folder a cut rename that could not be completed left
  // at dataFolder, as it stands: nothing is repaired or written, not even a missing folder or
  // report (only what can be read shows).
  FileSystemModelFamily(const std::wstring& familyFile, const std::wstring& dataFolder);
  ~FileSystemModelFamily() override;

  void rename(const std::wstring& newName) override;
  bool hasTypeName() override;
  // A miscellaneous cluster when the definition is empty or null. An existing equivalent
  // cluster is returned and nothing is written. Each report gets the cluster's marker but one
  // deleted meanwhile (by another process; its folder is gone); a marker that cannot be written
  // otherwise throws, and the cluster is not made.
  ModelIterator createCluster(const SingleClusterPtr& definition, const std::wstring& miscName) override;
  // Writes an intent record listing the exact names of the cluster's files (filesOfCluster)
  // before it removes them: a start completes a cut one from that list alone.
  void deleteCluster(ModelIterator position) override;
  // Each writes an intent record first, so a clean cut by a crash is completed at the next
  // start; a failure leaves the record for that start too.
  void resetTraining() override;
  void resetClusterTraining(ConcreteModel& model) override;
  config& configuration() override;
  std::wstring folderPath() const override { return folder_; }
  std::wstring parentFolder() const override;
  // checkNewStoreName(name, "report"); a name in use in memory or on disk throws.
  ClassificationIterator createClassification(const std::wstring& name) override;
  // Moves the report's folder out of the tree (deletion_folder.h), then deletes its descriptor and
  // the moved folder; throws before anything changes for a file of a user's there, a run writing
  // there, a folder that cannot move, or an unfinished rename of the report.
  void deleteClassification(ClassificationIterator position) override;
  // False for an empty or taken name; an invalid name throws, and so does a folder or descriptor
  // that cannot be renamed, saying which and why (then nothing has changed). Deleting and
  // renaming a report hold the model folder's lock shared all along, and a rename of the model
  // takes it alone: one comes after the other, and one that finds the model renamed or deleted
  // by another process since it was opened is refused, saying so.
  bool renameClassification(ClassificationIterator position, const std::wstring& newName) override;
  // What the last deleteClassification left as it was (deletion_target.h); "" otherwise.
  std::wstring lastDeletionNote() const override { return lastDeletionNote_; }
  bool isClassificationNameFree(const std::wstring& name) const override;

  const std::wstring& familyFile() const noexcept { return familyFile_; }
  SerializerPtr familySerializer() const { return serializer_; }
  // Files skipped while opening and the folder made again, each "<path>: <reason>".
  const std::vector<std::wstring>& problems() const noexcept { return problems_; }
  // What opening repaired (report folders left by a crash), one readable line each.
  const std::vector<std::wstring>& repairs() const noexcept { return repairs_; }

  // <family folder>/cluster-<GUID>.<extension>
  std::wstring clusterFilePath(const ConcreteModel& model, const wchar_t* extension) const;

 private:
  enum class Opening { Repair, Read, AsItStands };
  FileSystemModelFamily(const std::wstring& familyFile, const std::wstring& folder, Opening opening);
  // False when the family folder is missing and cannot be made (a folder this process may not
  // write): the family then shows what its file holds, and the problem says why.
  bool makeFolderIfMissing();
  // True while an intent record names a deletion or rename of this family (the folder moves
  // away), or once its model file has gone.
  bool isBeingMovedAway() const;
  // Reads (and repairs, for Opening::Repair) the family folder: clusters, reports.
  void openFolder(Opening opening);
  void loadCluster(const std::wstring& descriptorPath);
  ConcreteModelPtr makeModel(std::wstring displayName, std::wstring guid, SingleClusterPtr definition);
  // The markers of a cluster just made in the reports of the family that are still there, as
  // createCluster says; on a failure the cluster's files go again.
  void writeMarkersOfNewCluster(const ConcreteModel& model);
  // A report in memory, whose folder is dataFolder; with writeMissingMarkers, a marker for each
  // cluster that has none.
  void addReport(const std::wstring& name, bool writeMissingMarkers, const std::wstring& dataFolder);
  // The folder of the report of that name: its own, or, while a rename of it that a crash cut has
  // not been completed, the other name's where that holds its folder.
  std::wstring dataFolderOfUnfinishedRename(const FamilyIntents& recorded, const std::wstring& report) const;
  // Report folders without descriptors and descriptors without folders; only while the caller
  // holds the family folder alone.
  void repairReportFolderPairs(const FamilyIntents& recorded);
  // What cut saves and cut classifications left in the folder of a report.
  void repairReportFolder(const std::wstring& reportFolder);
  // Removes the staged trained data of trainings a crash cut before they were published.
  void removeCutTrainings();
  // The end of the repair's line for staged data a cut training left: what its cluster keeps,
  // a baseline only when it has one; "" when the data names no cluster of the family.
  std::wstring whatStaysOfCutTraining(const std::wstring& stagedPath) const;
  // The names (relative to the family folder) of every file a deletion of the cluster removes,
  // as the store wrote them: in its folder and in its reports' folders.
  std::vector<std::wstring> filesOfCluster(const ConcreteModel& model) const;
  bool readTypeName() const;
  // Refuses an operation on a report (what it would have done: "deleted", "renamed") when the
  // model's folder or file is no longer where this process opened them (another process renamed
  // or deleted the model); the caller holds the model folder's lock shared.
  void refuseIfMovedAway(const char* what) const;

  std::wstring familyFile_;
  std::wstring folder_;
  std::shared_ptr<DisconnectedXmlSerializer> serializer_;
  std::unique_ptr<XmlFamilyConfig> config_;
  bool hasTypeName_ = false;
  // The own name its descriptor gives the miscellaneous cluster; empty: it bears the family's.
  std::wstring miscName_;
  std::vector<std::wstring> problems_;
  std::vector<std::wstring> repairs_;
  std::wstring lastDeletionNote_;
};

// Renames the folder oldPath to newPath, then the file oldPath+extension beside it, never over
// an existing target; when the file cannot follow, the folder is moved back. True when both moved.
// The folder holding them is flushed to disk.
bool moveFolderAndFile(const std::wstring& oldPath, const std::wstring& newPath, const wchar_t* extension);
// moveFolderAndFile saying what failed: the system's code (0 when both moved) and the path that
// did not move.
struct MoveFailure {
  int error = 0;
  std::wstring path;
};
MoveFailure moveFolderAndFileSaying(const std::wstring& oldPath, const std::wstring& newPath, const wchar_t* extension);
// How completeFolderAndFileMove left a pair.
struct MoveCompletion {
  enum class Outcome {
    Completed,   // both are at the new names (or gone from the old ones)
    Undone,      // a new name was taken: both are at the old names again
    Unfinished,  // a rename failed (error): the pair is split, or at the old names, as it was
  };
  Outcome outcome = Outcome::Unfinished;
  int error = 0;  // the system's code of the failed rename, for Unfinished (0 when none failed)
  bool movedBack = false;  // for Undone: false when the cut came before anything had moved

  // "'<folder>' and '<file>'": where the folder and the file of the pair are now (a missing one
  // at its new name).
  static std::wstring whereLeft(const std::wstring& oldPath, const std::wstring& newPath, const wchar_t* extension);
};
// Finishes a moveFolderAndFile that a crash cut: what is left under the old name moves to the new
// one, the file only after its folder; when a new name is taken, what moved goes back instead
// (never what another put at a new name). A rename that fails otherwise (a folder this process
// may not write, a mount point) leaves everything where it is, for a later try.
MoveCompletion completeFolderAndFileMove(const std::wstring& oldPath, const std::wstring& newPath,
                                         const wchar_t* extension);

// True when an entry of folder is called name (ignoring case); a missing folder has none.
bool folderHasEntryNoCase(const std::wstring& folder, const std::wstring& name);

}  // namespace orvane
