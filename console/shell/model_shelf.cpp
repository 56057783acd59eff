#include "console/shell/model_shelf.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/path.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

fs::path fsPath(const std::wstring& path) { return fs::path(toUtf8(path)); }

std::runtime_error failure(const std::wstring& what, const std::wstring& path, int error) {
  return std::runtime_error(toUtf8(what) + " '" + toUtf8(path) + "': " + std::strerror(error));
}

void sortNoCase(std::vector<std::wstring>& names) {
  std::sort(names.begin(), names.end(),
            [](const std::wstring& a, const std::wstring& b) { return compareNoCase(a, b) < 0; });
}

class FolderOfType : public ModelTypeFolder {
 public:
  explicit FolderOfType(std::wstring folder) : folder_(std::move(folder)) {}

  const std::wstring& folder() const override { return folder_; }

  std::vector<std::wstring> familyNames() const override {
    std::vector<std::wstring> names;
    if (!directoryExists(folder_)) return names;
    for (const std::wstring& file : listFiles(folder_)) {
      if (file.size() > 4 && equalNoCase(std::wstring_view(file).substr(file.size() - 4), L".xml"))
        names.push_back(file.substr(0, file.size() - 4));
    }
    sortNoCase(names);
    return names;
  }

  bool isNameFree(const std::wstring& name) const override {
    for (const std::wstring& family : familyNames())
      if (equalNoCase(family, name)) return false;
    return true;
  }

  bool renameFamily(const std::wstring& from, const std::wstring& to) override {
    checkFamilyName(to);
    const std::wstring fromFile = joinPath(folder_, from + L".xml");
    if (!fileExists(fromFile)) return false;
    const std::wstring toFile = joinPath(folder_, to + L".xml");
    if (int error = renameNoReplace(fromFile, toFile)) throw failure(L"Cannot rename", fromFile, error);
    const std::wstring fromFolder = joinPath(folder_, from);
    if (directoryExists(fromFolder)) {
      if (int error = renameNoReplace(fromFolder, joinPath(folder_, to))) {
        renameNoReplace(toFile, fromFile);  // the family stays whole under its old name
        throw failure(L"Cannot rename", fromFolder, error);
      }
    }
    return true;
  }

  void deleteFamily(const std::wstring& name) override {
    checkFamilyName(name);
    std::error_code error;
    fs::remove_all(fsPath(joinPath(folder_, name)), error);
    if (error) throw failure(L"Cannot delete", joinPath(folder_, name), error.value());
    deleteFile(joinPath(folder_, name + L".xml"));
  }

 private:
  std::wstring folder_;
};

}  // namespace

void checkFamilyName(const std::wstring& name) {
  auto refuse = [&](const char* why) {
    throw std::invalid_argument("The name '" + toUtf8(name) + "' cannot be used: " + why);
  };
  if (name.empty()) refuse("a name is required.");
  if (name == L"." || name == L"..") refuse("it names a folder.");
  for (wchar_t c : name) {
    if (c == L'/' || c == L'\\') refuse("it contains a path separator.");
    if (c < 0x20 || c == 0x7F) refuse("it contains a control character.");
  }
}

FolderModelShelf::FolderModelShelf(std::wstring modelsFolder) : modelsFolder_(std::move(modelsFolder)) {
  std::error_code error;
  fs::create_directories(fsPath(joinPath(modelsFolder_, kCustomModelType)), error);
  if (error) throw failure(L"Cannot create the models folder", modelsFolder_, error.value());
}

std::vector<ModelTypeDescriptor> FolderModelShelf::modelTypes() const {
  std::vector<std::wstring> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(fsPath(modelsFolder_), error))
    if (entry.is_directory(error)) names.push_back(fromUtf8(entry.path().filename().string()));
  if (error) throw failure(L"Cannot read the models folder", modelsFolder_, error.value());
  sortNoCase(names);
  std::vector<ModelTypeDescriptor> types;
  for (std::wstring& name : names) types.push_back({std::move(name), L"Model"});
  return types;
}

std::shared_ptr<ModelTypeFolder> FolderModelShelf::openTypeFolder(const std::wstring& folder) const {
  return std::make_shared<FolderOfType>(folder);
}

}  // namespace orvane
