// ModelShelf: what the scope tree needs of the models on disk, kept this small so that the
// model tree can take its place: the model types to show, and per type the families in its
// folder with their rename and removal.
//
// FolderModelShelf is the one in use until then: the types are the folders of the models
// folder (with "Custom Model" always present), the families the "<family>.xml" files of a type
// folder, each with its family folder "<family>" beside it.
//
// Errors: std::runtime_error with a text for the user (a file operation that failed, a name
// that cannot be a family name). GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace orvane {

struct ModelTypeDescriptor {
  std::wstring typeName;
  std::wstring description;
};

class ModelTypeFolder {
 public:
  virtual ~ModelTypeFolder() = default;
  virtual const std::wstring& folder() const = 0;
  // The family names, sorted ignoring case.
  virtual std::vector<std::wstring> familyNames() const = 0;
  // True when no family has that name, ignoring case.
  virtual bool isNameFree(const std::wstring& name) const = 0;
  // Renames family from to to (file and folder); false when from is no family.
  virtual bool renameFamily(const std::wstring& from, const std::wstring& to) = 0;
  // Removes the family's file and folder.
  virtual void deleteFamily(const std::wstring& name) = 0;
};

class ModelShelf {
 public:
  virtual ~ModelShelf() = default;
  virtual std::vector<ModelTypeDescriptor> modelTypes() const = 0;
  virtual std::shared_ptr<ModelTypeFolder> openTypeFolder(const std::wstring& folder) const = 0;
};

// The name of the type whose group node goes last.
inline constexpr const wchar_t* kCustomModelType = L"Custom Model";

class FolderModelShelf : public ModelShelf {
 public:
  // Creates modelsFolder and its "Custom Model" folder when missing.
  explicit FolderModelShelf(std::wstring modelsFolder);
  std::vector<ModelTypeDescriptor> modelTypes() const override;
  std::shared_ptr<ModelTypeFolder> openTypeFolder(const std::wstring& folder) const override;

 private:
  std::wstring modelsFolder_;
};

// Throws std::invalid_argument with a text for the user when name cannot name a family (empty,
// a path separator, "." or "..", a control character).
void checkFamilyName(const std::wstring& name);

}  // namespace orvane
