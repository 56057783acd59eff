// A custom model family on disk for the shaping pages: a models folder in a scratch folder, the
// family "Model1" with the settings the console gives a new family, and optionally a training source (a
// Jet/SQLite table "events" with an integer, a double, a text and a date column). Changes reach
// the page's controller as the list would send them, through the observer the page set.
#pragma once

#include <stdlib.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

#include "analysis/store/file_system_model_tree.h"
#include "console/nodes/model_family_nodes.h"
#include "console/pages/common/page_items.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"
#include "platform/ui/scripted_dialogs.h"
#include "tests/console/pages/common/jet_table_source.h"
#include "tests/console/pages/common/page_fixture.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane::testing {

// Two model columns over the training table: "bytes" (a continuous float) and "url" (discrete
// text).
inline ModelColumns bytesAndUrlColumns() {
  ColumnDefinition bytes;
  bytes.type = 0x202;
  bytes.name = L"bytes";
  ColumnDefinition url;
  url.type = 0x108;
  url.name = L"url";
  return ModelColumns({bytes, url});
}

// Runs work on the modal dialog once it is open; a dialog that work leaves open is cancelled,
// so no test waits for a user.
template <class Work>
void whenDialogOpens(Work work) {
  QTimer::singleShot(0, [work] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    work(*dialog);
    if (dialog->isVisible()) dialog->reject();
  });
}

// Saves a picture of widget, at size, under the build folder's "screenshots".
inline void saveScreenshot(QWidget* widget, const char* name, QSize size) {
  widget->resize(size);
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  QDir().mkpath(folder);
  widget->grab().save(folder + QLatin1Char('/') + QLatin1String(name));
}

class ModelShapeTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    ::setenv("XDG_CONFIG_HOME", scratch.path().c_str(), 1);  // credentials stay in the scratch folder
    reopenTree();
    family = tree->createModel(L"Model1")->second;
    ModelFamilyGroupNode(ModelTypeDescriptor{kCustomModelTypeName, L"", L"", L"Model"}, tree).InitNewModel(*family);
    document()->loadTrainingSettings(newFamilyTraining);
  }

  // Opens the models folder afresh, as a restarted console does.
  void reopenTree() {
    tree = std::make_shared<FileSystemSimpleModelTree>(scratch.wide("Custom Model"));
    if (family) family = tree->find(L"Model1")->second;
  }

  SerializerPtr document() { return family->configuration().document(); }

  // Makes a new table (columns: its column list) the family's training source.
  void useTrainingTable(const std::wstring& table = L"events",
                        const std::wstring& columns = L"id int, bytes float, url varchar(200), seen datetime") {
    const DataSourceDescription description = makeJetTableSource(scratch.wide("events.mdb"), table, columns);
    family->configuration().saveDataSource(description, true, false);
  }

  std::string familyFile() const { return scratch.read("Custom Model/Model1.xml"); }

  // The user commits an item: the list calls its observer with it.
  bool commit(const ComPtr<Dispatch>& item) {
    ComPtr<Dispatch> observer = dispatchOf(getProperty(*control, L"observer"));
    return toBool(callMethod(*observer, L"OnDataChanged", {Variant::fromDispatch(item)}));
  }
  ComPtr<Dispatch> category(std::int32_t id) { return findCategory(*categories, id); }
  ComPtr<Dispatch> item(std::int32_t categoryId, const wchar_t* finder, std::int32_t id) {
    return dispatchOf(callMethod(*category(categoryId), finder, {Variant(id)}));
  }
  ComPtr<Dispatch> text(std::int32_t categoryId, std::int32_t id) { return item(categoryId, L"findStringProperty", id); }
  ComPtr<Dispatch> choice(std::int32_t categoryId, std::int32_t id) { return item(categoryId, L"findChoiceProperty", id); }
  ComPtr<Dispatch> check(std::int32_t categoryId, std::int32_t id) { return item(categoryId, L"findBoolProperty", id); }
  std::wstring valueText(const ComPtr<Dispatch>& i) { return toText(getProperty(*i, L"value")); }
  std::int32_t valueNumber(const ComPtr<Dispatch>& i) { return toInt32(getProperty(*i, L"value")); }
  bool enabled(const ComPtr<Dispatch>& i) { return toBool(getProperty(*i, L"enabled")); }
  std::vector<std::wstring> choicesOf(const ComPtr<Dispatch>& i) {
    std::vector<std::wstring> out;
    const Variant choices = getProperty(*i, L"choices");
    for (const Variant& v : choices.array().data()) out.push_back(toText(v));
    return out;
  }
  bool setAndCommit(const ComPtr<Dispatch>& i, const Variant& value) {
    putProperty(*i, L"value", value);
    return commit(i);
  }

  static void screenshot(QWidget* widget, const char* name, QSize size = QSize(760, 520)) {
    saveScreenshot(widget, name, size);
  }

  // Every message box caption shown so far.
  std::vector<std::wstring> captions() const {
    std::vector<std::wstring> out;
    for (const auto& shown : dialogs.shown) out.push_back(shown.caption);
    return out;
  }

  ScratchFolder scratch;
  std::shared_ptr<FileSystemSimpleModelTree> tree;
  ModelFamilyPtr family;
  // What a family created in the console starts with.
  TrainingSettings newFamilyTraining;
  ScriptedDialogs dialogs;
  ScopedUserDialogs dialogScope{dialogs};
};

}  // namespace orvane::testing
