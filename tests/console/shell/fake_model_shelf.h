// Test support: a model shelf of fixed types whose folders hold fixed family names, and which
// records the paths it was asked to open.
#pragma once

#include <map>

#include "console/shell/model_shelf.h"

namespace orvane::testing {

class FakeTypeFolder : public ModelTypeFolder {
 public:
  FakeTypeFolder(std::wstring folder, std::vector<std::wstring> families)
      : folder_(std::move(folder)), families_(std::move(families)) {}
  const std::wstring& folder() const override { return folder_; }
  std::vector<std::wstring> familyNames() const override { return families_; }
  bool isNameFree(const std::wstring& name) const override {
    for (const auto& f : families_)
      if (f == name) return false;
    return true;
  }
  bool renameFamily(const std::wstring& from, const std::wstring& to) override {
    for (auto& f : families_)
      if (f == from) {
        f = to;
        return true;
      }
    return false;
  }
  void deleteFamily(const std::wstring& name) override { std::erase(families_, name); }

 private:
  std::wstring folder_;
  std::vector<std::wstring> families_;
};

class FakeModelShelf : public ModelShelf {
 public:
  std::vector<ModelTypeDescriptor> types;
  std::map<std::wstring, std::vector<std::wstring>> familiesByType;
  mutable std::vector<std::wstring> opened;

  std::vector<ModelTypeDescriptor> modelTypes() const override { return types; }
  std::shared_ptr<ModelTypeFolder> openTypeFolder(const std::wstring& folder) const override {
    opened.push_back(folder);
    const std::wstring type = folder.substr(folder.rfind(L'/') + 1);
    auto found = familiesByType.find(type);
    return std::make_shared<FakeTypeFolder>(folder, found == familiesByType.end() ? std::vector<std::wstring>{}
                                                                                  : found->second);
  }
};

}  // namespace orvane::testing
