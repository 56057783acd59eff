// A temporary models folder holding the script fixtures, with the roots and limits to bind them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "platform/script/script_component.h"

namespace orvane::testing {

namespace fs = std::filesystem;

// Each test gets its own temporary folder holding models/Web with copies of the two fixtures, plus
// builtin and elsewhere. Only models and builtin are allowed roots, so elsewhere serves as a place
// outside them.
class ScriptFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvane-script-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "models" / "Web");
    fs::create_directories(dir_ / "builtin");
    fs::create_directories(dir_ / "elsewhere");
    for (const char* name : {"sample.wsc", "helper.wsc"})
      fs::copy_file(fs::path(ORVANE_FIXTURES_DIR) / "scripts" / name, dir_ / "models" / "Web" / name);
    context_.allowedRoots = {fromUtf8((dir_ / "models").string()), fromUtf8((dir_ / "builtin").string())};
    // The stop flag starts false and is shared, so tests can hand it to another thread or to a
    // host object.
    context_.limits.stop = std::make_shared<std::atomic<bool>>(false);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A moniker is "script:" followed by the path converted from UTF-8.
  std::wstring moniker(const fs::path& p) const { return L"script:" + fromUtf8(p.string()); }
  std::wstring sampleMoniker() const { return moniker(dir_ / "models" / "Web" / "sample.wsc"); }
  ComPtr<ScriptComponent> sample() { return bindScriptComponent(sampleMoniker(), context_); }
  void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

  // Runs f and returns the HRESULT of any ComError it throws, filling description and source when
  // they are given. S_OK means no ComError was thrown; other exceptions pass through.
  static HRESULT failureOf(const std::function<void()>& f, std::wstring* description = nullptr,
                           std::wstring* source = nullptr) {
    try {
      f();
    } catch (const ComError& e) {
      if (description) *description = e.description();
      if (source) *source = e.source();
      return e.hr();
    }
    return S_OK;
  }

  fs::path dir_;
  ScriptHostContext context_;
};

}  // namespace orvane::testing
