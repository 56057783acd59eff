// A data-source page as the console shows it: a RichSplitter created by ProgID from the built
// control modules (the chart module too, for the structure list), filled by a
// DataSourceController over a family in a scratch models folder. The per-user settings folder
// (credentials, SQL Server names) is a scratch folder too. Changes are committed through the
// observer the page put on its list, as the grid does.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "analysis/base/model_columns.h"
#include "analysis/store/file_system_model_tree.h"
#include "analysis/store/serializer.h"
#include "console/pages/data_source/data_source_controller.h"
#include "console/pages/common/page_items.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"
#include "platform/ui/control.h"
#include "platform/ui/scripted_dialogs.h"
#include "tests/console/pages/common/page_fixture.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane::testing {

class DataSourcePageTest : public PageTest {
 protected:
  static void SetUpTestSuite() {
    PageTest::SetUpTestSuite();
    static const bool chartRegistered = [] {
      registerModule(ORVANE_DOTFIELD_MODULE);
      return true;
    }();
    (void)chartRegistered;
  }

  void SetUp() override {
    PageTest::SetUp();
    if (const char* old = ::getenv("XDG_CONFIG_HOME")) previousConfig_ = old;
    std::filesystem::create_directories(scratch.path() / "config");
    ::setenv("XDG_CONFIG_HOME", (scratch.path() / "config").c_str(), 1);
    tree = std::make_unique<FileSystemSimpleModelTree>(scratch.wide("Custom Model"));
  }
  void TearDown() override {
    page.reset();
    splitter = nullptr;
    if (previousConfig_) ::setenv("XDG_CONFIG_HOME", previousConfig_->c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
  }

  // A family whose model needs the columns; f_variety, when not 0, is its stored-log format.
  ModelFamily& makeFamily(const std::vector<std::wstring>& columns, int fVariety = 0) {
    ModelFamily* family = tree->createModel(L"Lab")->second.get();
    std::vector<ColumnDefinition> definitions;
    for (const std::wstring& name : columns) {
      ColumnDefinition column;
      column.name = name;
      column.type = 8 | 0x100;
      definitions.push_back(column);
    }
    family->configuration().document()->saveModelColumns(ModelColumns(definitions));
    if (fVariety != 0) {
      // The format of a firewall log kept in a table comes with a family made from a model type.
      const std::wstring file = family->folderPath() + L".xml";
      std::ifstream in(toUtf8(file), std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), {});
      text.replace(text.find("<MiningModel"), 12, "<MiningModel f_variety=\"" + std::to_string(fVariety) + "\"");
      std::ofstream(toUtf8(file), std::ios::binary | std::ios::trunc) << text;
    }
    return *family;
  }

  // Shows the page of family (a report's page when report is given).
  void open(ModelFamily& family, ClassificationPtr report = nullptr) {
    page.reset();
    splitter = createControl(L"OrvaneGUI.RichSplitterCtrl.1", &host);
    ASSERT_TRUE(splitter);
    page = std::make_shared<DataSourceController>(family, std::move(report), true);
    page->Populate(splitter);
  }
  void openReport(ModelFamily& family, ClassificationPtr report) {
    page.reset();
    splitter = createControl(L"OrvaneGUI.RichSplitterCtrl.1", &host);
    page = std::make_shared<DataSourceController>(family, std::move(report), false);
    page->Populate(splitter);
  }

  ComPtr<Dispatch> pageCategories() { return dispatchOf(getProperty(*page->propertyList(), L"categories")); }
  ComPtr<Dispatch> details() { return findCategory(*pageCategories(), kDetailsCategoryId); }
  ComPtr<Dispatch> kindItem() {
    ComPtr<Dispatch> type = dispatchOf(callMethod(*pageCategories(), L"getItemAt", {Variant(std::int32_t{1})}));
    return findChoiceItem(*type, kItemKind);
  }
  // The item of any kind with that id, wrapped as the grid wraps it for the observer.
  ComPtr<Dispatch> item(std::int32_t id) {
    for (const wchar_t* finder :
         {L"findPathProperty", L"findBoolProperty", L"findChoiceProperty", L"findStringProperty"}) {
      try {
        if (ComPtr<Dispatch> found = dispatchOf(callMethod(*details(), finder, {Variant(id)}))) return found;
      } catch (const ComError&) {
      }
    }
    ADD_FAILURE() << "no item " << id;
    return {};
  }
  std::vector<std::int32_t> enabledIds() {
    std::vector<std::int32_t> ids;
    for (std::int32_t id = kItemSqlServer; id <= kItemW3CHeader; ++id)
      if (toBool(getProperty(*item(id), L"enabled"))) ids.push_back(id);
    return ids;
  }
  std::vector<std::wstring> choicesOf(const ComPtr<Dispatch>& choice) {
    std::vector<std::wstring> out;
    const Variant choices = getProperty(*choice, L"choices");
    if (choices.vt() & VT_ARRAY)
      for (const Variant& v : choices.array().data()) out.push_back(toText(v));
    return out;
  }
  std::int32_t selectedOf(const ComPtr<Dispatch>& choice) { return toInt32(getProperty(*choice, L"value")); }
  std::wstring textOf(std::int32_t id) { return toText(getProperty(*item(id), L"value")); }

  // Commits a change of the item as the grid does; the page's answer.
  bool commit(const ComPtr<Dispatch>& changed) {
    ComPtr<Dispatch> observer = dispatchOf(getProperty(*page->propertyList(), L"observer"));
    return toBool(callMethod(*observer, L"OnDataChanged", {Variant::fromDispatch(changed)}));
  }
  bool choosePath(std::int32_t id, const std::wstring& path) {
    putProperty(*item(id), L"value", Variant(path));
    return commit(item(id));
  }
  // The last message box, for failure messages.
  std::string lastMessage() const {
    return dialogs.shown.empty() ? std::string() : toUtf8(dialogs.shown.back().caption + L": " + dialogs.shown.back().text);
  }
  bool chooseKind(std::int32_t position) {
    putProperty(*kindItem(), L"value", Variant(position));
    return commit(kindItem());
  }
  // Chooses the clock of the log's device by its text in the list, and commits it.
  void chooseDeviceClock(const std::wstring& text) {
    const std::vector<std::wstring> choices = choicesOf(item(kItemDeviceClock));
    const auto at = std::find(choices.begin(), choices.end(), text);
    ASSERT_NE(at, choices.end()) << toUtf8(text) << " is not offered";
    putProperty(*item(kItemDeviceClock), L"value", Variant(static_cast<std::int32_t>(at - choices.begin())));
    commit(item(kItemDeviceClock));
  }
  // A kind of the full list, where its position is its code.
  bool chooseKind(SourceKind kind) { return chooseKind(static_cast<std::int32_t>(kind)); }

  // The rows of the structure list, as its source gives them.
  std::vector<std::vector<std::wstring>> structureRows() {
    std::vector<std::vector<std::wstring>> rows;
    const Variant sourceValue = getProperty(*page->structureView(), L"dataSource");
    ComPtr<Dispatch> source = dispatchOf(sourceValue);
    if (!source) return rows;
    const std::int32_t count = toInt32(getProperty(*source, L"rowCount"));
    for (std::int32_t i = 0; i < count; ++i) {
      std::vector<std::wstring> row;
      const Variant cells = callMethod(*source, L"fetchRow", {Variant(i)});
      for (const Variant& v : cells.array().data()) row.push_back(toText(v));
      rows.push_back(row);
    }
    return rows;
  }

  // Shows the page's splitter on its own and saves its picture under the build folder.
  void saveScreenshot(const char* name) {
    QWidget* view = controlOf(*splitter)->widget();
    view->setParent(nullptr);
    view->resize(760, 620);
    view->show();
    QCoreApplication::processEvents();
    QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
    EXPECT_TRUE(view->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/") +
                                  QString::fromLatin1(name)));
  }

  // Every file under the models folder with its bytes.
  std::map<std::string, std::string> modelFiles() {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch.path() / "Custom Model"))
      if (entry.is_regular_file()) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
      }
    return files;
  }

  // The Cisco log file's item, which the formats' table names.
  const std::int32_t kItemCiscoFile = logFormatOfSource(kSourceCiscoPix).page.fileItem;

  ScratchFolder scratch;
  std::unique_ptr<FileSystemSimpleModelTree> tree;
  ComPtr<Dispatch> splitter;
  std::shared_ptr<DataSourceController> page;
  ScriptedDialogs dialogs;
  ScopedUserDialogs scope{dialogs};

 private:
  std::optional<std::string> previousConfig_;
};

}  // namespace orvane::testing
