// The catalogue of model types: one XML file per type in the built-in model types folder
// (settings_paths.h). The root element of a type file carries "typeName" (also the name of the
// type's folder in the models folder; "Custom Model" is the type whose families start empty),
// "description" and "namePrefix" (the prefix of generated family names); the rest of the file
// is the family configuration a new family of the type starts with.
//
// Files are listed in name order. A type file that cannot be read, lacks one of the three
// attributes, or whose typeName cannot be a folder name is skipped and described in
// problems(); the others are listed.
//
// Built once; read-only afterwards and then safe to share between threads.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orvane {

inline constexpr const wchar_t* kCustomModelTypeName = L"Custom Model";

struct ModelTypeDescriptor {
  std::wstring typeName;
  std::wstring description;
  std::wstring filePath;
  std::wstring namePrefix;
};

class ModelTypeCatalogue {
 public:
  // The types of getBuiltinModelTypesFolder(); an empty catalogue when the folder is missing.
  ModelTypeCatalogue();
  explicit ModelTypeCatalogue(const std::wstring& folder);

  std::size_t size() const noexcept { return types_.size(); }
  bool empty() const noexcept { return types_.empty(); }
  // std::out_of_range beyond the end.
  const ModelTypeDescriptor& operator[](std::size_t index) const { return types_.at(index); }
  std::vector<ModelTypeDescriptor>::const_iterator begin() const noexcept { return types_.begin(); }
  std::vector<ModelTypeDescriptor>::const_iterator end() const noexcept { return types_.end(); }

  const std::vector<std::wstring>& problems() const noexcept { return problems_; }

 private:
  std::vector<ModelTypeDescriptor> types_;
  std::vector<std::wstring> problems_;
};

}  // namespace orvane
