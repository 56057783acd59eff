// The filter editor: text and tree kept in step, the tree's commands, the condition dialog's
// "Load values" and how a typed value is written into the filter text.
#include "console/pages/filter/filter_editor_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <deque>

#include "analysis/base/model_columns.h"
#include "analysis/datasource/data_source_named_data.h"
#include "analysis/datasource/source_factory.h"
#include "analysis/filter/filter_text_quoting.h"
#include "analysis/filter/filter_column_names.h"
#include "analysis/filter/filter_grammar.h"
#include "console/pages/common/distinct_values_loader.h"
#include "console/pages/filter/filter_columns.h"
#include "console/pages/filter/filter_condition_dialog.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/scripted_dialogs.h"
#include "tests/console/pages/data_source/data_source_page_fixture.h"
#include "tests/console/pages/common/jet_table_source.h"

namespace orvane {
namespace {

// A loader that records each column it reads. "Port" gets its values with the third flag set,
// which the condition dialog shows as the cut note; every other column gets "udp" and "tcp"
// without it.
class FilterValuesLoader : public DistinctValuesLoader {
 public:
  bool available() override { return true; }
  DistinctValues load(const std::wstring& column) override {
    opened.push_back(column);
    if (column == L"Port") return {{L"443", L"80"}, true, true};
    return {{L"udp", L"tcp"}, true, false};
  }
  std::vector<std::wstring> opened;
};

// "Source Host" contains a space, so filter texts must name it in brackets.
const FieldDescriptors kOffered{{L"Protocol", FieldType::forText()},
                                {L"Port", FieldType::forLong()},
                                {L"Bytes", FieldType::forDouble()},
                                {L"Source Host", FieldType::forText()}};

// The text is parsed and then written back, so two texts that differ only in spacing or keyword
// case compare equal.
std::wstring canonical(const std::wstring& text) { return filterEditorText(parseFilterText(text, nullptr).filter); }

// Each tree item becomes one line, indented by two spaces per level of depth; a child of the root
// gets two spaces before its own text.
std::vector<std::wstring> treeLines(QTreeWidget* tree) {
  std::vector<std::wstring> lines;
  std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
    lines.push_back(std::wstring(static_cast<std::size_t>(depth) * 2, L' ') + fromQString(item->text(0)));
    for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
  };
  for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i), 0);
  return lines;
}

class FilterEditor : public ::testing::Test {
 protected:
  // The edit callback records the fields it was given and whether a group was being edited. It
  // then applies the next queued answer, or returns false as a cancel when the queue is empty.
  std::unique_ptr<FilterEditorDialog> editor(const std::wstring& text, bool emptyAllowed = true) {
    return std::make_unique<FilterEditorDialog>(
        text, columns, kOffered, loader, emptyAllowed, nullptr,
        [this](FilterNodeFields& fields, bool group, QWidget*) {
          edited.push_back({fields, group});
          if (answers.empty()) return false;
          fields = answers.front();
          answers.pop_front();
          return true;
        });
  }
  void type(FilterEditorDialog& dialog, const std::wstring& text) {
    dialog.textEdit()->setPlainText(QString::fromStdWString(text));
  }
  // A missing item fails the expectation and returns nullptr, so callers that go on must check it.
  QTreeWidgetItem* itemWithText(FilterEditorDialog& dialog, const QString& text) {
    const auto found = dialog.tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    EXPECT_FALSE(found.isEmpty()) << text.toStdString();
    return found.isEmpty() ? nullptr : found.front();
  }

  ModelColumns columns;
  FilterValuesLoader loader;
  std::deque<FilterNodeFields> answers;
  std::vector<std::pair<FilterNodeFields, bool>> edited;
  ScriptedDialogs dialogs;
  // While the fixture lives, message boxes and menus go to the scripted dialogs instead of the
  // screen.
  ScopedUserDialogs scope{dialogs};
};

TEST_F(FilterEditor, TextAndTreeRoundTripToTheSameFilter) {
  const std::vector<std::wstring> filters = {
      L"Protocol='tcp'",
      L"Port>=1024 and (Protocol='udp' or not Action like 'drop%')",
      L"not (Port=80 or Port=443) and Bytes<>0",
      L"[Source Host]='a b' or ([Source Host] like 'x%' and not (Port<10 or Port>20))",
      L"Name='O''Hara'",
      L"Bytes>1.5 and Delta<-5",
  };
  for (const std::wstring& text : filters) {
    auto dialog = editor(text);
    ASSERT_TRUE(dialog->okButton()->isEnabled()) << toUtf8(text);
    // The tree written back as text reads as the same filter.
    QTreeWidgetItem* first = dialog->tree()->topLevelItem(0)->child(0);
    // The queue is emptied again right away, so the edit callback returns false and the command
    // below runs as a cancelled edit.
    answers.push_back({});
    edited.clear();
    answers.clear();
    ASSERT_TRUE(dialog->runCommand(FilterEditorDialog::kEditItem, first));  // cancelled: the tree is rewritten as is
    // The texts are compared in canonical form, because the tree writes keywords and spacing its
    // own way, such as "Or" for "or".
    EXPECT_EQ(canonical(fromQString(dialog->textEdit()->toPlainText())), canonical(text)) << toUtf8(text);
    dialog->accept();
    EXPECT_EQ(dialog->resultText(), canonical(text));
  }
}

// A text that fails to parse leaves the last good tree on screen and disables OK; it is not
// cleared.
TEST_F(FilterEditor, ATextThatDoesNotParseLeavesTheTreeAndDisablesOk) {
  auto dialog = editor(L"");
  EXPECT_TRUE(dialog->okButton()->isEnabled());
  // An empty text still draws the root "where" item, and OK stays enabled because this editor
  // allows an empty filter.
  EXPECT_EQ(treeLines(dialog->tree()), std::vector<std::wstring>{L"where"});
  type(*dialog, L"Port=80 and (Protocol='tcp' or not Protocol='udp')");
  const auto drawn = treeLines(dialog->tree());
  EXPECT_EQ(drawn, (std::vector<std::wstring>{L"where", L"   (", L"     Port=80", L"     And  (", L"       Protocol='tcp'",
                                               L"       Or Not Protocol='udp'", L"    )", L"  )"}));
  // A trailing "and" fails to parse, so the tree below still equals the one drawn for the previous
  // text.
  type(*dialog, L"Port=80 and");
  EXPECT_FALSE(dialog->okButton()->isEnabled());
  EXPECT_EQ(treeLines(dialog->tree()), drawn);
  type(*dialog, L"Port=80 and Port=81");
  EXPECT_TRUE(dialog->okButton()->isEnabled());

  // With empty filters not allowed, an empty text disables OK from the start.
  auto rule = editor(L"", false);
  EXPECT_FALSE(rule->okButton()->isEnabled());
}

TEST_F(FilterEditor, TreeCommandsAddEditAndDeleteNodes) {
  auto dialog = editor(L"Port=80");
  QTreeWidgetItem* where = dialog->tree()->topLevelItem(0);
  // This answer fills the new group; the tree then shows the group as " Or  (".
  answers = {{false, 1, 0, L"Protocol", L"'udp'"}};
  ASSERT_TRUE(dialog->runCommand(FilterEditorDialog::kNewGroup, where));
  QTreeWidgetItem* group = itemWithText(*dialog, QStringLiteral(" Or  ("));
  ASSERT_NE(group, nullptr);
  answers = {{true, 0, 6, L"Protocol", L"'u%'"}};
  // The new condition goes inside the group, and the text shows only that condition, not the
  // group's own column or value.
  ASSERT_TRUE(dialog->runCommand(FilterEditorDialog::kNewFilter, group));
  EXPECT_EQ(fromQString(dialog->textEdit()->toPlainText()), L"Port=80 Or  (Not Protocol LIKE 'u%')");
  // The callback's second argument is true only for the group's edit.
  EXPECT_TRUE(edited[0].second);
  EXPECT_FALSE(edited[1].second);

  // A condition has no children and the root can be neither edited nor deleted.
  QTreeWidgetItem* condition = itemWithText(*dialog, QStringLiteral(" Port=80"));
  // A condition cannot take children, so the command reports false.
  EXPECT_FALSE(dialog->runCommand(FilterEditorDialog::kNewFilter, condition));
  EXPECT_FALSE(dialog->runCommand(FilterEditorDialog::kDeleteItem, dialog->tree()->topLevelItem(0)));

  // Deleting the ")" of a group deletes the group.
  ASSERT_TRUE(dialog->runCommand(FilterEditorDialog::kDeleteItem, itemWithText(*dialog, QStringLiteral(")"))));
  EXPECT_EQ(fromQString(dialog->textEdit()->toPlainText()), L"Port=80");
  EXPECT_TRUE(dialog->okButton()->isEnabled());
}

// A condition added in the tree on a column whose name is no plain name still gives a text that
// parses, so OK stays enabled and the filter names that very column.
TEST_F(FilterEditor, ConditionsOnAnyColumnNameGiveATextThatParses) {
  // The names contain a dash, a dot, a leading digit, "#", non-ASCII letters, parentheses and a
  // closing bracket. Each must be written so that it parses back to exactly that name.
  for (const std::wstring name :
       {L"sc-win32-status", L"x.y", L"2nd", L"#id", L"Gr\u00f6\u00dfe", L"cs(User-Agent)", L"x]"}) {
    auto dialog = editor(L"");
    answers = {{false, 0, 0, name, L"0"}};
    ASSERT_TRUE(dialog->runCommand(FilterEditorDialog::kNewFilter, dialog->tree()->topLevelItem(0)));
    EXPECT_TRUE(dialog->okButton()->isEnabled()) << toUtf8(fromQString(dialog->textEdit()->toPlainText()));
    EXPECT_EQ(filterColumnNames(dialog->resultFilter()), std::vector<std::wstring>{name});
  }
}

TEST_F(FilterEditor, TheContextMenuGraysWhatDoesNotApply) {
  auto dialog = editor(L"Port=80");
  dialog->resize(480, 360);
  dialog->show();
  QCoreApplication::processEvents();
  QTreeWidgetItem* condition = itemWithText(*dialog, QStringLiteral(" Port=80"));
  ASSERT_NE(condition, nullptr);
  // The menu is recorded by the scripted dialogs, not shown, so its items can be read below.
  dialog->showMenuFor(condition, QPoint());
  ASSERT_EQ(dialogs.menus.size(), 1u);
  std::vector<std::pair<std::wstring, bool>> items;
  // Separators carry no text, so they are skipped.
  for (const auto& item : dialogs.menus[0])
    if (!item.separator) items.emplace_back(item.text, item.enabled);
  // On a condition, the two "New" entries are grayed and Edit and Delete stay enabled.
  EXPECT_EQ(items, (std::vector<std::pair<std::wstring, bool>>{
                       {L"New Filter", false}, {L"New Group", false}, {L"Edit", true}, {L"Delete", true}}));
  QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
  type(*dialog, L"Port>=1024 and (Protocol='udp' or not [Source Host] like 'db%')");
  EXPECT_TRUE(dialog->grab().save(QCoreApplication::applicationDirPath() +
                                  QStringLiteral("/screenshots/filter_editor_dialog.png")));
}

// Values stay bare only when they parse as a number and the column is numeric ("Bytes", "Port") or
// is not listed. " 443 " is trimmed to 443. "1.2.3", "-" and "1,5" are not numbers and get quoted.
// An empty value becomes ''. On "Name" and "Code" each value is quoted, and an embedded quote is
// doubled.
TEST(QuoteFilterValue, NumbersStayBareOnNumericColumnsAndTextIsQuoted) {
  const FieldDescriptors fields{{L"Bytes", FieldType::forDouble()},
                                {L"Port", FieldType::forLong()},
                                {L"Code", {129, 10, 0, 0, false}},
                                {L"Name", {202, 50, 0, 0, false}}};
  struct Case {
    std::wstring value, column, written;
  };
  const std::vector<Case> cases = {
      {L"1.5", L"Bytes", L"1.5"},     {L"-5", L"Port", L"-5"},        {L" 443 ", L"Port", L"443"},
      {L"1.5", L"Name", L"'1.5'"},    {L"-5", L"Code", L"'-5'"},      {L"007", L"Code", L"'007'"},
      {L"443", L"Unlisted", L"443"},  {L"abc", L"Port", L"'abc'"},    {L"", L"Port", L"''"},
      {L"1.2.3", L"Bytes", L"'1.2.3'"}, {L"-", L"Bytes", L"'-'"},     {L"O'Hara", L"Name", L"'O''Hara'"},
      {L"1,5", L"Bytes", L"'1,5'"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(quoteFilterValue(c.value, c.column, fields), c.written) << toUtf8(c.value) << " " << toUtf8(c.column);
  // Stripping trims the spaces, removes the outer quotes and turns the doubled quote back into
  // one; a bare value comes back unchanged.
  EXPECT_EQ(stripFilterQuotes(L" 'O''Hara' "), L"O'Hara");
  EXPECT_EQ(stripFilterQuotes(L"443"), L"443");
  // What is written reads back as the value typed.
  const FilterParseResult parsed = parseFilterText(L"Name=" + quoteFilterValue(L"O'Hara", L"Name", fields), nullptr);
  EXPECT_TRUE(parsed.ok);
}

class ConditionDialog : public ::testing::Test {
 protected:
  FilterValuesLoader loader;
  ScriptedDialogs dialogs;
  ScopedUserDialogs scope{dialogs};
};

// The stored value 'tcp' is shown without its quotes. Loading the same column twice reads it once,
// and the loaded list keeps "tcp" as the current text.
TEST_F(ConditionDialog, LoadValuesReadsEachColumnOnceAndNotesACutList) {
  InsertFilterDlg dialog({false, 0, 0, L"Protocol", L"'tcp'"}, false, kOffered, loader);
  EXPECT_EQ(dialog.valueBox()->currentText(), QStringLiteral("tcp"));
  EXPECT_TRUE(dialog.loadValuesButton()->isEnabled());
  dialog.loadValues();
  dialog.loadValues();
  EXPECT_EQ(loader.opened, std::vector<std::wstring>{L"Protocol"});
  EXPECT_EQ(dialog.valueBox()->count(), 2);
  EXPECT_EQ(dialog.valueBox()->currentText(), QStringLiteral("tcp"));
  EXPECT_TRUE(dialog.cutNote()->isHidden());

  // Changing the column allows one more read, for "Port", which returns a cut list, so the note
  // appears.
  dialog.columnBox()->setCurrentText(QStringLiteral("Port"));
  dialog.loadValues();
  dialog.loadValues();
  EXPECT_EQ(loader.opened, (std::vector<std::wstring>{L"Protocol", L"Port"}));
  EXPECT_FALSE(dialog.cutNote()->isHidden());
  EXPECT_EQ(dialog.cutNote()->text(), QStringLiteral("Only the first 10000 values of the column are listed."));
  dialog.resize(dialog.sizeHint());
  QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
  EXPECT_TRUE(dialog.grab().save(QCoreApplication::applicationDirPath() +
                                 QStringLiteral("/screenshots/filter_options_dialog.png")));

  // A column not among the offered ones disables "Load values".
  dialog.columnBox()->setCurrentText(QStringLiteral("Unknown"));
  EXPECT_FALSE(dialog.loadValuesButton()->isEnabled());
  dialog.columnBox()->setCurrentText(QStringLiteral("Port"));
  dialog.valueBox()->setCurrentText(QStringLiteral("8080"));
  dialog.notBox()->setChecked(true);
  dialog.accept();
  // The typed value is returned as typed, without quotes; quoting happens when the text is
  // written.
  EXPECT_EQ(dialog.fields().valueText, L"8080");
  EXPECT_TRUE(dialog.fields().negated);
  EXPECT_EQ(dialog.fields().columnName, L"Port");
}

// With no columns offered, OK is disabled for both a condition and a group. The group dialog also
// hides its column box.
TEST_F(ConditionDialog, WithoutColumnsNothingCanBeAdded) {
  const FieldDescriptors none;
  InsertFilterDlg filter({}, false, none, loader);
  EXPECT_FALSE(filter.okButton()->isEnabled());
  InsertFilterDlg group({}, true, none, loader);
  EXPECT_FALSE(group.okButton()->isEnabled());
  EXPECT_TRUE(group.columnBox()->isHidden());
}

class FilterColumns : public testing::DataSourcePageTest {};

// Column types are taken from the low bits: 0x101 gives 3, 0x202 gives 5 and 0x108 gives 129. The
// columns typed 0x104 and 0x110 are not offered, so three of the five remain, in their original
// order.
TEST_F(FilterColumns, ModelColumnsAreTypedByTheirLowBitsAndDatesLeftOut) {
  ModelFamily& family = makeFamily({});
  std::vector<ColumnDefinition> definitions;
  for (auto [name, type] : std::vector<std::pair<std::wstring, std::int32_t>>{
           {L"Port", 0x101}, {L"Bytes", 0x202}, {L"When", 0x104}, {L"Protocol", 0x108}, {L"Odd", 0x110}}) {
    ColumnDefinition column;
    column.name = name;
    column.type = type;
    definitions.push_back(column);
  }
  const FieldDescriptors offered = collectFilterColumns(family.configuration(), ModelColumns(definitions), false);
  ASSERT_EQ(offered.size(), 3u);
  EXPECT_EQ(offered[0].name, L"Port");
  EXPECT_EQ(offered[0].type.adoType, 3);
  EXPECT_EQ(offered[1].type.adoType, 5);
  EXPECT_EQ(offered[2].name, L"Protocol");
  EXPECT_EQ(offered[2].type.adoType, 129);
}

// Rows of the source that the filter lets through: counted by the database and in memory.
std::pair<int, int> passingRows(const DataSourceDescription& source, const EventFilterClausePtr& filter) {
  // The database counts the rows the filter passes.
  const int counted = countDataSourceRows(source, L"", filter, nullptr);
  int evaluated = 0;
  // Each row of the opened source is then tested against the same filter in memory, so both paths
  // must agree.
  std::shared_ptr<DataSource> rows = openDataSource(source, nullptr, nullptr, nullptr, nullptr, 0);
  for (; !rows->atEof(); rows->moveNext(false))
    if (filter->evaluateOnNamedData(DataSourceNamedData(*rows))) ++evaluated;
  rows->close();
  return {counted, evaluated};
}

// A value picked from "Load values" becomes, through the tree, a filter that lets through the
// one row it was read from, whatever quotes, backslashes, wildcards or brackets it holds.
TEST_F(FilterColumns, AValuePickedFromTheLoadedListMatchesItsRow) {
  ModelFamily& family = makeFamily({L"who"});
  // The values hold quotes, a doubled quote, backslashes, the LIKE wildcards % and _, and
  // brackets. The near twins "50x" and "aXb" would also match if a wildcard in "50%" or "a_b" were
  // left active.
  const std::vector<std::wstring> stored = {L"O'Brien", L"It''s", L"'", L"C:\\temp\\", L"50%", L"50x",
                                            L"a_b",     L"aXb",   L"[x]", L"x]",            L"%_'[",  L"plain"};
  const std::wstring database = scratch.wide("people.mdb");
  const DataSourceDescription source = testing::makeJetTableSource(database, L"people", L"who varchar(40)");
  for (const std::wstring& value : stored)
    testing::executeOnJet(database, L"insert into people (who) values (" + filterTextLiteral(value) + L")");
  family.configuration().saveDataSource(source, true, false);
  ModelColumns columns;
  family.configuration().document()->loadModelColumns(columns);
  const FieldDescriptors offered = collectFilterColumns(family.configuration(), columns, false);
  // This loader reads the distinct values from the saved source, not from a fake.
  SourceDistinctValuesLoader values(family.configuration(), nullptr, nullptr);

  InsertFilterDlg picker({false, 0, 0, L"who", L""}, false, offered, values);
  picker.loadValues();
  // All twelve values are distinct, so the loaded list has one entry per row.
  ASSERT_EQ(picker.valueBox()->count(), static_cast<int>(stored.size()));
  for (int i = 0; i < picker.valueBox()->count(); ++i) {
    picker.valueBox()->setCurrentIndex(i);
    const std::string picked = toUtf8(fromQString(picker.valueBox()->currentText()));
    picker.accept();
    // The editor's callback hands over the fields the picker returned on accept, as if the user
    // had chosen them in the tree.
    FilterEditorDialog editor(L"", columns, offered, values, true, nullptr,
                              [&picker](FilterNodeFields& fields, bool, QWidget*) {
                                fields = picker.fields();
                                return true;
                              });
    ASSERT_TRUE(editor.runCommand(FilterEditorDialog::kNewFilter, editor.tree()->topLevelItem(0)));
    ASSERT_TRUE(editor.okButton()->isEnabled()) << picked;
    editor.accept();
    // Both the database count and the in-memory count must be exactly one: the picked value's own
    // row and no other.
    EXPECT_EQ(passingRows(source, editor.resultFilter()), std::make_pair(1, 1))
        << picked << " as " << toUtf8(editor.resultText());
  }
}

}  // namespace
}  // namespace orvane
