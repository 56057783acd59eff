// Test support: the built management module registered with the built registrar into a
// temporary registry, a temporary models folder named by the registry, and the user folders
// ($XDG_*) in the same scratch folder, so nothing of the user's own is read or written.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <filesystem>
#include <string>

#include "analysis/store/file_system_model_tree.h"
#include "host/scope_host.h"
#include "idl/orvane_management.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/scripted_dialogs.h"
#include "tests/platform/com/registry_scope.h"

namespace orvane::testing {

class ConsoleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
      ::setenv(variable, (registry_.folder().path() / variable).c_str(), 1);
    // Appended piece by piece: GCC 12 warns falsely (-Warray-bounds) on this chain of +.
    std::string command = ORVANE_REGSVR_PROGRAM;
    command.append(" ").append(ORVANE_MANAGEMENT_MODULE).append(" >/dev/null 2>&1");
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    registry_.registry().root(RootKey::CurrentUser).createKey(L"Software\\Tarrowind, Inc.\\Orvane")
        .setString(L"ModelsFolder", fromUtf8(models().string()));
  }

  // Registers the control modules the pages are shown with.
  static void registerPageModules() {
    for (const char* module : {ORVANE_GUI_MODULE, ORVANE_DOTFIELD_MODULE}) {
      const std::string command = std::string(ORVANE_REGSVR_PROGRAM) + " " + module + " >/dev/null 2>&1";
      const int status = std::system(command.c_str());
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    }
  }

  std::filesystem::path models() const { return registry_.folder().path() / "Models"; }
  // An empty family of a model type in the models folder, made by the model tree.
  void family(const std::string& type, const std::string& name) const {
    FileSystemSimpleModelTree(fromUtf8((models() / type).string())).createModel(fromUtf8(name));
  }
  void start() { host_.start(CLSID_MMCSnapIn, registeredSnapIn(CLSID_MMCSnapIn).name); }
  // The item at a path of texts from the root, expanding on the way.
  ScopeItem itemAt(std::initializer_list<std::wstring_view> path) {
    ScopeItem at = host_.rootItem();
    for (std::wstring_view text : path) {
      host_.expand(at);
      at = host_.childNamed(at, text);
      if (!at) return 0;
    }
    return at;
  }
  std::vector<std::wstring> childTexts(ScopeItem id) const {
    std::vector<std::wstring> texts;
    for (ScopeItem child : host_.item(id)->children) texts.push_back(host_.item(child)->text);
    return texts;
  }
  static QString screenshotPath(const QString& name) {
    QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
    return QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/") + name;
  }

  RegistryScope registry_;
  ScriptedDialogs dialogs_;
  ScopedUserDialogs dialogScope_{dialogs_};
  ScopeHost host_;
};

}  // namespace orvane::testing
