// The road of shaping a custom model through the headless console and the built modules: the
// columns, the sequence settings, the algorithm and one rule set on their pages, then a restart
// of the console that finds them all as they were set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "analysis/filter/filter_as_text_visitor.h"
#include "console/pages/priors/rule_dialog.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"
#include "platform/ui/control.h"
#include "tests/console/pages/common/jet_table_source.h"
#include "tests/host/console_fixture.h"

namespace orvane {
namespace {

// Registers the page modules as well, so that the Baseline Settings and Priors pages have their
// controls.
class ModelShapeRoad : public testing::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    registerPageModules();
  }

  // The family's training source: a table of the events database.
  void giveTrainingSource(const std::wstring& familyName) {
    // A table of four columns in an events database in the registry folder; pages that read the
    // source, such as Data Compiler, need it.
    const DataSourceDescription description =
        testing::makeJetTableSource(fromUtf8((registry_.folder().path() / "events.mdb").string()), L"events",
                                    L"id int, bytes float, url varchar(200), seen datetime");
    // Saved through a fresh read from disk, not through the console.
    familyOnDisk(familyName)->configuration().saveDataSource(description, true, false);
  }
  // The family as a later start reads it from disk (kept for the document in use).
  const ModelFamilyPtr& familyOnDisk(const std::wstring& name = L"Model1") {
    // Each call replaces the kept tree, so a reference from an earlier call is valid only until
    // the next one.
    onDisk_ = std::make_unique<FileSystemSimpleModelTree>(fromUtf8((models() / "Custom Model").string()));
    return onDisk_->find(name)->second;
  }
  // Read from disk anew each time, so after the restart it shows what was saved.
  SerializerPtr document() { return familyOnDisk()->configuration().document(); }

  // Selects the item and makes its control as the console does; the control of the last page.
  ComPtr<Dispatch> show(ScopeItem id) {
    const HostResultView view = host_.select(id);
    EXPECT_FALSE(view.controlClassId.empty());
    if (view.controlClassId.empty()) return {};
    control = createControl(view.controlClassId, &window);
    EXPECT_EQ(host_.controlCreated(control), S_OK);
    return control;
  }
  static ComPtr<Dispatch> categoriesOf(Dispatch& list) { return dispatchOf(getProperty(list, L"categories")); }
  // A linear search of the list's categories by UniqueID; a missing id adds a failure and returns
  // an empty pointer.
  static ComPtr<Dispatch> categoryOf(Dispatch& list, std::int32_t id) {
    const ComPtr<Dispatch> categories = categoriesOf(list);
    for (std::int32_t i = 0; i < toInt32(getProperty(*categories, L"Count")); ++i) {
      ComPtr<Dispatch> category = dispatchOf(callMethod(*categories, L"getItemAt", {Variant(i)}));
      if (toInt32(getProperty(*category, L"UniqueID")) == id) return category;
    }
    ADD_FAILURE() << "no category " << id;
    return {};
  }
  // The finder names the lookup method for the kind of property: choice, bool or string.
  static ComPtr<Dispatch> itemOf(Dispatch& list, std::int32_t category, const wchar_t* finder, std::int32_t id) {
    return dispatchOf(callMethod(*categoryOf(list, category), finder, {Variant(id)}));
  }
  // The user changes an item of list and commits it.
  static void commit(Dispatch& list, const ComPtr<Dispatch>& item, const Variant& value) {
    if (value.vt() != VT_EMPTY) putProperty(*item, L"value", value);
    callMethod(*dispatchOf(getProperty(list, L"observer")), L"OnDataChanged", {Variant::fromDispatch(item)});
  }
  ScopeItem advancedPage(const wchar_t* name) {
    return itemAt({L"Custom Model", L"Model1", L"Baseline Settings", L"Advanced", name});
  }

  // Declared before control, so every control is released before its parent window is destroyed.
  QWidget window;
  ComPtr<Dispatch> control;
  std::unique_ptr<FileSystemSimpleModelTree> onDisk_;
};

TEST_F(ModelShapeRoad, ColumnsSequencesAlgorithmAndARuleSurviveARestart) {
  start();
  const ScopeItem custom = itemAt({L"Custom Model"});
  // The first family in the empty custom type, Model1.
  ASSERT_EQ(host_.command(custom, 4), S_OK);
  giveTrainingSource(L"Model1");
  ASSERT_NE(advancedPage(L"Data Structure"), 0);
  EXPECT_EQ(childTexts(itemAt({L"Custom Model", L"Model1", L"Baseline Settings", L"Advanced"})),
            (std::vector<std::wstring>{L"Data Structure", L"Data Compiler", L"Algorithm"}));
  host_.expand(itemAt({L"Custom Model", L"Model1", L"Priors"}));
  EXPECT_EQ(childTexts(itemAt({L"Custom Model", L"Model1", L"Priors"})),
            (std::vector<std::wstring>{L"Reclassified Events", L"Rules"}));

  // Data Structure: bytes and url, url compared as a string.
  ComPtr<Dispatch> splitter = show(advancedPage(L"Data Structure"));
  ASSERT_TRUE(splitter);
  ComPtr<Dispatch> structure = dispatchOf(getProperty(*splitter, L"upperControl"));
  // The two categories checked here come back after the restart as the saved columns bytes and
  // url, in that order.
  for (std::int32_t column : {13, 26}) {
    ComPtr<Dispatch> category = categoryOf(*structure, column);
    putProperty(*category, L"checked", Variant::fromBool(true));
    commit(*structure, category, Variant());
  }
  commit(*structure, itemOf(*structure, 26, L"findChoiceProperty", 27), Variant(std::int32_t{5}));

  // Data Compiler: sequences of three events grouped by url.
  ComPtr<Dispatch> compiler = show(advancedPage(L"Data Compiler"));
  ASSERT_TRUE(compiler);
  commit(*compiler, itemOf(*compiler, 0, L"findChoiceProperty", 0), Variant(std::int32_t{2}));
  commit(*compiler, itemOf(*compiler, 1, L"findChoiceProperty", 5), Variant(std::int32_t{3}));

  // Algorithm: Fuzzy with 25 basis events and 80 iterations.
  ComPtr<Dispatch> algorithm = show(advancedPage(L"Algorithm"));
  ASSERT_TRUE(algorithm);
  commit(*algorithm, itemOf(*algorithm, 0, L"findChoiceProperty", 0), Variant(std::int32_t{1}));
  commit(*algorithm, itemOf(*algorithm, 0, L"findBoolProperty", 1), Variant::fromBool(false));
  commit(*algorithm, itemOf(*algorithm, 0, L"findStringProperty", 2), Variant(L"25"));
  commit(*algorithm, itemOf(*algorithm, 1, L"findStringProperty", 3), Variant(L"80"));

  // Rules: one rule, made in the rule dialog.
  ComPtr<Dispatch> rules = show(itemAt({L"Custom Model", L"Model1", L"Priors", L"Rules"}));
  ASSERT_TRUE(rules);
  // Runs once the modal dialog's event loop starts, because the menu command below does not return
  // until the dialog closes. A failed check there only leaves the lambda.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>(kRuleNameField)->setText(QStringLiteral("Large transfers"));
    dialog->findChild<QLineEdit*>(kRuleMembershipField)->setText(QStringLiteral("0.3"));
    dialog->findChild<QPlainTextEdit*>(kRuleConditionField)->setPlainText(QStringLiteral("bytes > 100000"));
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  // Opens the rule dialog that the timer fills in and confirms.
  callMethod(*dispatchOf(getProperty(*rules, L"dataSource")), L"handleMenuCommand",
             {Variant(std::int32_t{4096}), Variant(std::int32_t{-1})});
  EXPECT_EQ(dialogs_.messageTexts(), std::vector<std::wstring>{}) << "nothing failed";

  // A restart of the console.
  control = {};
  host_.stop();
  start();

  ModelColumns columns;
  document()->loadModelColumns(columns);
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_EQ(columns[0].name, L"bytes");
  EXPECT_EQ(columns[0].type, 0x202);
  EXPECT_FLOAT_EQ(columns[0].weight, 1.0f);
  EXPECT_EQ(columns[1].name, L"url");
  EXPECT_TRUE(columns[1].useSmartStrings);
  SequenceSettings sequence;
  document()->loadSequenceSettings(sequence);
  EXPECT_FALSE(sequence.isTrivial);
  EXPECT_EQ(sequence.maxLength, 3);
  EXPECT_EQ(sequence.groupingColumns, std::vector<std::wstring>{L"url"});
  // No page edit above names this column; seen is the source's only datetime column.
  EXPECT_EQ(sequence.timeColumnName, L"seen");
  TrainingSettings training;
  document()->loadTrainingSettings(training);
  EXPECT_EQ(training.algorithmType, 1);
  EXPECT_EQ(training.basisEventCount, 25);
  EXPECT_EQ(training.maxIterationsNum, 80);
  // Still the new-family default, since no page changed it.
  EXPECT_EQ(training.maxTrainingEvents, 10000);
  EventRuleList saved;
  document()->loadTrainingRules(saved, columns, nullptr);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved.at(0).name, L"Large transfers");
  EXPECT_FLOAT_EQ(saved.at(0).membership, 0.3f);
  // The rule's condition comes back in its compact text form, without spaces.
  EXPECT_EQ(filterToText(saved.at(0).filter), L"bytes>100000");

  // The pages show what was set.
  splitter = show(advancedPage(L"Data Structure"));
  ASSERT_TRUE(splitter);
  structure = dispatchOf(getProperty(*splitter, L"upperControl"));
  EXPECT_TRUE(toBool(getProperty(*categoryOf(*structure, 13), L"checked")));
  EXPECT_FALSE(toBool(getProperty(*categoryOf(*structure, 0), L"checked")));
  EXPECT_EQ(toInt32(getProperty(*itemOf(*structure, 26, L"findChoiceProperty", 27), L"value")), 5);
  compiler = show(advancedPage(L"Data Compiler"));
  ASSERT_TRUE(compiler);
  EXPECT_EQ(toInt32(getProperty(*itemOf(*compiler, 0, L"findChoiceProperty", 0), L"value")), 2);
  EXPECT_EQ(toInt32(getProperty(*itemOf(*compiler, 1, L"findChoiceProperty", 5), L"value")), 3);
  algorithm = show(advancedPage(L"Algorithm"));
  ASSERT_TRUE(algorithm);
  EXPECT_EQ(toInt32(getProperty(*itemOf(*algorithm, 0, L"findChoiceProperty", 0), L"value")), 1);
  EXPECT_EQ(toText(getProperty(*itemOf(*algorithm, 0, L"findStringProperty", 2), L"value")), L"25");
  rules = show(itemAt({L"Custom Model", L"Model1", L"Priors", L"Rules"}));
  ASSERT_TRUE(rules);
  EXPECT_EQ(toInt32(getProperty(*dispatchOf(getProperty(*rules, L"dataSource")), L"rowCount")), 1);
  EXPECT_EQ(dialogs_.messageTexts(), std::vector<std::wstring>{});
}

TEST_F(ModelShapeRoad, PagesThatReadTheSourceWarnWithoutOne) {
  start();
  ASSERT_EQ(host_.command(itemAt({L"Custom Model"}), 4), S_OK);
  const HostResultView view = host_.select(advancedPage(L"Data Compiler"));
  // Without a source, Data Compiler falls back to the default list and shows exactly one warning.
  EXPECT_TRUE(view.controlClassId.empty()) << "the default list instead";
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].caption, L"The Data Source for the Model is not defined");
  // The Algorithm page still gets its control without a source.
  EXPECT_FALSE(host_.select(advancedPage(L"Algorithm")).controlClassId.empty()) << "needs no source";
}

}  // namespace
}  // namespace orvane
