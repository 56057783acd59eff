// A model store in memory for the automation objects: families by name (found ignoring case),
// each with its own folder under a scratch models folder, its columns and training settings,
// clusters by GUID ("cluster 1", "cluster 2", ... as display names) with the rows of each, and
// a training source that holds every row (a cluster's source holds its own rows only).
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/datasource/stl_based_data_source.h"
#include "automation/model_family_access.h"
#include "platform/oleaut/text_case.h"
#include "tests/analysis/store/models_folder_scope.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane::testing {

struct FakeCluster {
  std::wstring guid;
  std::vector<VariantRow> rows;
  SequenceSettings sequence;
};

struct FakeFamily {
  std::wstring name;
  ModelColumns columns;
  TrainingSettings settings;
  FieldDescriptors fields;
  std::vector<FakeCluster> clusters;
  bool hasTrainingSource = true;
  // When set, the training source in place of the clusters' rows: a log read as a family of
  // the store reads it (the source factory over its description).
  std::function<std::shared_ptr<DataSource>()> openSource;
};

class FakeFamilyAccess : public ModelFamilyAccess {
 public:
  FakeFamilyAccess(const FakeFamily& family, std::wstring folder) : family_(family), folder_(std::move(folder)) {}
  std::wstring name() const override { return family_.name; }
  std::wstring folderPath() const override { return folder_; }
  void loadModelColumns(ModelColumns& columns) override { columns = family_.columns; }
  void loadTrainingSettings(TrainingSettings& settings) override { settings = family_.settings; }
  std::optional<ClusterModelInfo> findCluster(const std::wstring& guid) override {
    for (std::size_t i = 0; i < family_.clusters.size(); ++i) {
      const FakeCluster& c = family_.clusters[i];
      if (equalNoCase(c.guid, guid))
        return ClusterModelInfo{std::make_shared<ConcreteModel>(L"cluster " + std::to_wstring(i + 1), c.guid),
                                family_.columns, c.sequence};
    }
    return std::nullopt;
  }
  std::shared_ptr<DataSource> openTrainingSource(const std::optional<std::wstring>& guid) override {
    if (!family_.hasTrainingSource) return nullptr;
    if (family_.openSource) return family_.openSource();
    std::vector<VariantRow> rows;
    for (const FakeCluster& c : family_.clusters) {
      if (guid && !equalNoCase(c.guid, *guid)) continue;
      rows.insert(rows.end(), c.rows.begin(), c.rows.end());
    }
    if (guid) findClusterModel(*this, *guid);
    VariantRowSet set(rows.begin(), rows.end());
    return std::make_shared<STLBasedDataSource>(std::move(set), family_.fields);
  }

 private:
  FakeFamily family_;
  std::wstring folder_;
};

// Installs the store as the module's family opener for the fixture's lifetime; its scratch
// folder is the models folder meanwhile.
class FakeModelStore {
 public:
  FakeModelStore() {
    previous_ = setModelFamilyOpener([this](const std::wstring& folder, const std::wstring& name)
                                         -> std::unique_ptr<ModelFamilyAccess> {
      if (folder != modelFolder()) return nullptr;
      for (const FakeFamily& f : families)
        if (equalNoCase(f.name, name)) return std::make_unique<FakeFamilyAccess>(f, familyFolder(f.name));
      return nullptr;
    });
  }
  ~FakeModelStore() { setModelFamilyOpener(std::move(previous_)); }

  std::wstring modelFolder() const { return scratch.wide(); }
  std::wstring familyFolder(const std::wstring& name) const {
    std::filesystem::create_directories(scratch.path() / toUtf8(name));
    return scratch.wide(toUtf8(name));
  }

  ScratchFolder scratch;
  std::vector<FakeFamily> families;

 private:
  ModelsFolderScope modelsFolder_{scratch.wide()};
  ModelFamilyOpener previous_;
};

inline ColumnDefinition columnOf(std::int32_t type, std::wstring name) {
  ColumnDefinition column;
  column.type = type;
  column.name = std::move(name);
  return column;
}

// The family the tests use: a discrete text column "host", a discrete integer column "port",
// a continuous column "bytes", and two clusters of rows (id, host, port, bytes).
inline FakeFamily webFamily() {
  FakeFamily f;
  f.name = L"Web";
  f.columns.push_back(columnOf(MiningDataType::kDiscreteText, L"host"));
  f.columns.push_back(columnOf(MiningDataType::kDiscreteInteger, L"port"));
  f.columns.push_back(columnOf(MiningDataType::kContinuousFloat, L"bytes"));
  f.settings.samplingPercentage = 0.25f;
  f.fields = {{L"id", FieldType::forLong()},
              {L"host", FieldType::forText()},
              {L"port", FieldType::forLong()},
              {L"bytes", FieldType::forDouble()}};
  auto row = [](int id, const wchar_t* host, int port, double bytes) {
    return VariantRow{Variant(std::int32_t{id}), host ? Variant(host) : Variant::null(), Variant(std::int32_t{port}),
                      Variant(bytes)};
  };
  f.clusters = {{L"{AAAA0000-0000-0000-0000-000000000001}",
                 {row(1, L"alpha", 80, 10.5), row(2, L"beta", 443, 20), row(3, L"alpha", 80, 1), row(4, nullptr, 80, 0)},
                 SequenceSettings{}},
                {L"{BBBB0000-0000-0000-0000-000000000002}", {row(5, L"gamma", 25, 7)}, SequenceSettings{}}};
  return f;
}

inline const std::wstring kFirstCluster = L"{AAAA0000-0000-0000-0000-000000000001}";
inline const std::wstring kSecondCluster = L"{BBBB0000-0000-0000-0000-000000000002}";

}  // namespace orvane::testing
