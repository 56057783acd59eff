// A scratch folder for the model tree tests, with the settings of the process pointed into it:
// $XDG_DATA_HOME (the default models folder), $XDG_CONFIG_HOME (mail settings, credentials) and
// $ORVANE_REGISTRY (the registry file), so no test touches the user's own files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>

#include "analysis/datasource/ado_connection_string.h"
#include "analysis/store/model_tree.h"

namespace orvane::store_testing {

namespace fs = std::filesystem;

struct StoreFolderFixture : ::testing::Test {
  StoreFolderFixture() {
    root = fs::temp_directory_path() / ("orvane-tree-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "types");
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("ORVANE_REGISTRY", (root / "registry.ini").c_str(), 1);
    typeFolder = (root / "types").wstring();
  }
  ~StoreFolderFixture() override {
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root);
  }

  static void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path root;
  std::wstring typeFolder;
};

// An Oracle source with a password, for the tests of where passwords go.
inline DataSourceDescription oracleSource(const wchar_t* password) {
  DataSourceDescription source;
  source.variety = kSourceDatabase;
  auto oracle = std::make_shared<OracleConnString>();
  oracle->server = L"ora";
  oracle->password = password;
  source.connection = oracle;
  source.tableOrView = L"t";
  return source;
}

// The password of the family's shared source as loaded: "<none>" without a source, "<other>"
// for a source of another kind.
inline std::wstring loadedPassword(ModelFamily& family) {
  DataSourceDescription loaded;
  if (!family.configuration().loadDataSource(loaded, true, true)) return L"<none>";
  auto* c = dynamic_cast<OracleConnString*>(loaded.connection.get());
  return c ? c->password : L"<other>";
}

// A cluster definition of column and value pairs.
inline SingleClusterPtr clusterDefinition(std::initializer_list<std::pair<const wchar_t*, Variant>> pairs) {
  auto d = std::make_shared<SingleCluster>();
  for (const auto& [column, value] : pairs) d->values.emplace(column, value);
  return d;
}

}  // namespace orvane::store_testing
