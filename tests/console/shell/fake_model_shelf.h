// Test support: a model shelf of fixed types whose model trees live in a scratch folder, with
// the listed families made in them, and which records the folders it was asked to open.
#pragma once

#include <map>

#include "analysis/store/file_system_model_tree.h"
#include "console/shell/model_shelf.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane::testing {

class FakeModelShelf : public ModelShelf {
 public:
  std::vector<ModelTypeDescriptor> types;
  std::map<std::wstring, std::vector<std::wstring>> familiesByType;
  mutable std::vector<std::wstring> opened;
  // The models folders it was asked to prepare, with the number of type folders opened by then,
  // and what the preparation reports.
  mutable std::vector<std::pair<std::wstring, std::size_t>> prepared;
  std::vector<std::wstring> preparationProblems;

  std::vector<ModelTypeDescriptor> modelTypes() const override { return types; }
  std::shared_ptr<SimpleModelTree> openTypeFolder(const std::wstring& folder) const override {
    opened.push_back(folder);
    const std::wstring type = folder.substr(folder.rfind(L'/') + 1);
    auto tree = std::make_shared<FileSystemSimpleModelTree>(scratch.wide(toUtf8(type)));
    if (auto found = familiesByType.find(type); found != familiesByType.end())
      for (const std::wstring& name : found->second)
        if (tree->find(name) == tree->end()) tree->createModel(name);
    return tree;
  }

  std::vector<std::wstring> prepareModelsFolder(const std::wstring& modelsFolder) const override {
    prepared.emplace_back(modelsFolder, opened.size());
    return preparationProblems;
  }

  static std::vector<std::wstring> namesOf(SimpleModelTree& tree) {
    std::vector<std::wstring> names;
    for (auto it = tree.begin(); it != tree.end(); ++it) names.push_back(it->second->name());
    return names;
  }

  ScratchFolder scratch;
};

}  // namespace orvane::testing
