// FileSystemSimpleModelTree: the model families of one model type, kept in one folder of the
// models folder: per family <name>.xml and the folder <name>/ (file_system_model_family.h).
// Every "*.xml" file directly in the folder is a family file.
//
// A family created from a model type's file gets a copy of it and its own copies of the port
// lists "existingLaddrIP.csv", "knownSevicePorts.csv" and "publicSevicePorts.csv" from the
// built-in model types folder, and its first analysis schema is pointed at those copies.
//
// Names are checked (store_names.h) and must be free in memory and on disk, ignoring case.
// A rename moves the folder, then the file, never over an existing target, and puts the folder
// back when the file cannot follow; only then does the family in memory change. A family that
// cannot be opened is skipped and described in problems().
//
// Failures: std::runtime_error with the system's text; the XML layer's errors. One thread at a
// time.
#pragma once

#include <string>
#include <vector>

#include "analysis/store/file_system_model_family.h"

namespace orvane {

class FileSystemSimpleModelTree final : public SimpleModelTree {
 public:
  // Opens folder (created with its parents when missing) with all its families, in name order.
  explicit FileSystemSimpleModelTree(std::wstring folder);

  // An empty family: its folder and a new model document.
  FamilyIterator createModel(const std::wstring& name) override;
  // A family whose file is a copy of sourceFile, with the port lists (see above).
  FamilyIterator createModelFromFile(const std::wstring& name, const std::wstring& sourceFile) override;
  // Deletes the family's reports, clusters, "*.csv" files, folder and family file, in that order.
  void deleteModel(FamilyIterator position) override;
  // checkRename's verdict, then the folder and the family file move (kNotMoved, naming both
  // names, when they cannot: nothing changes) and the family's port lists follow it.
  RenameResult renameModel(FamilyIterator position, const std::wstring& newName) override;
  bool isNameFree(const std::wstring& name) const override;

  const std::wstring& folder() const noexcept { return folder_; }
  // Families and files skipped while opening, each with its reason (the skipped files of the
  // families that opened are in their own problems()).
  const std::vector<std::wstring>& problems() const noexcept { return problems_; }

  // The port-list file names, in the order they are copied.
  static const std::vector<std::wstring>& portListFiles();

 private:
  FamilyIterator insertFamily(const std::wstring& name);
  void copyPortLists(FileSystemModelFamily& family);
  void repointPortLists(FileSystemModelFamily& family, const std::wstring& oldFolder);
  void checkNewName(const std::wstring& name) const;

  std::wstring folder_;
  std::vector<std::wstring> problems_;
};

}  // namespace orvane
