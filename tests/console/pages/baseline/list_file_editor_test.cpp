// The list file editor offscreen, its value dialogs replaced by a script.
#include "console/pages/baseline/list_file_editor.h"
#include "console/pages/baseline/list_import.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/oleaut/utf8.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/scripted_dialogs.h"
#include "tests/analysis/store/models_folder_scope.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// The editor on a list file in a folder that is the models folder.
struct Editor : ::testing::Test {
  Editor() : scope(dialogs) {
    std::string pattern = (fs::temp_directory_path() / "orvane-editor-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    models = std::make_unique<testing::ModelsFolderScope>(fromUtf8(folder.string()));
    std::ofstream(folder / "ports.txt", std::ios::binary) << "Ports of the schema\r\n80\r\n443";
    std::ofstream(folder / "import.csv", std::ios::binary) << "Other header\n\"25\"\n110\n";
    editing.path = fromUtf8((folder / "ports.txt").string());
    editing.kind = ListKind::Ports;
    editing.title = L"Known Service Ports";
    editing.defaults = {L"\"21\"", L"22"};
  }
  ~Editor() override { fs::remove_all(folder); }
  std::string file() const {
    std::ifstream in(folder / "ports.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The scripted value dialog: answers in order, remembering what it was started with.
  ListValueAsker asker() {
    return [this](QWidget*, const ListFileEditing&, const std::wstring& initial) {
      asked.push_back(initial);
      auto answer = answers.front();
      answers.pop_front();
      return answer;
    };
  }

  ScriptedDialogs dialogs;
  ScopedUserDialogs scope;
  fs::path folder;
  std::unique_ptr<testing::ModelsFolderScope> models;
  ListFileEditing editing;
  std::deque<std::optional<std::wstring>> answers;
  std::vector<std::wstring> asked;
};

TEST_F(Editor, EditsAreWrittenOnOkWithTheFilesHeader) {
  CSchemaEditDlg editor(editing, nullptr, asker());
  EXPECT_EQ(editor.windowTitle(), "Known Service Ports");
  EXPECT_EQ(editor.values(), (std::vector<std::wstring>{L"80", L"443"}));
  answers = {L"8080", std::nullopt, L"8443"};
  editor.add();
  editor.add();  // cancelled
  editor.list()->setCurrentRow(1);
  editor.editSelected();
  EXPECT_EQ(asked, (std::vector<std::wstring>{L"", L"", L"443"}));
  dialogs.answers = {Answer::No, Answer::Yes};
  editor.list()->setCurrentRow(0);
  editor.removeSelected();
  editor.removeSelected();
  EXPECT_EQ(dialogs.shown.at(0).text, L"Delete 80 item?");
  EXPECT_EQ(dialogs.shown.at(0).caption, L"Delete item");
  editor.grab().save("/tmp/orvane-list-editor.png");
  editor.accept();
  EXPECT_EQ(editor.result(), QDialog::Accepted);
  EXPECT_EQ(file(), "Ports of the schema\r\n8443\r\n8080");
}

TEST_F(Editor, ImportReplacesTheValuesAndResetPutsTheDefaultsBack) {
  CSchemaEditDlg editor(editing, nullptr, asker());
  dialogs.paths = {fromUtf8((folder / "import.csv").string())};
  editor.importFile();
  EXPECT_EQ(editor.values(), (std::vector<std::wstring>{L"25", L"110"}));
  editor.accept();
  EXPECT_EQ(file(), "Ports of the schema\r\n25\r\n110");
  editor.reset();
  EXPECT_EQ(editor.values(), (std::vector<std::wstring>{L"21", L"22"}));
}

TEST_F(Editor, ImportTakesOnlyWhatATypedValueMayBeAndSaysWhichLinesItRefused) {
  struct Case {
    ListKind kind;
    const char* lines;
    std::vector<std::wstring> taken;
    std::vector<std::wstring> refused;
  };
  const std::vector<Case> cases = {
      {ListKind::Ports, "Header\nabc\n25\n99999\n-1\n\"110\"\n 8080 \n", {L"25", L"110", L"8080"},
       {L"abc", L"99999", L"-1"}},
      {ListKind::Addresses, "Header\n10.0.0.1\n10.0.0\n300.1.1.1\n", {L"10.0.0.1"}, {L"10.0.0", L"300.1.1.1"}},
      {ListKind::Services, "Header\nhttp\n   \nsmtp\n", {L"http", L"smtp"}, {L""}},
      {ListKind::Ports, "Header\n25\n", {L"25"}, {}},
      // No header: a first line with a digit is a value like the others, "22" too.
      {ListKind::Ports, "22\r\n80\r\nabc\r\n99999\r\n443\r\n-1\r\n\"8080 \"\r\n\r\n10.1.2.3\r\n0\r\n",
       {L"22", L"80", L"443", L"8080"},
       {L"abc (not a whole number)", L"99999 (above 65535)", L"-1 (not a whole number)",
        L"10.1.2.3 (not a whole number)", L"0 (0 is no port)"}},
      {ListKind::Ports, "-1\n25\n", {L"25"}, {L"-1 (not a whole number)"}},
      {ListKind::Addresses, "10.0.0.1\n10.0.0.2\n", {L"10.0.0.1", L"10.0.0.2"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    editing.kind = c.kind;
    dialogs.shown.clear();
    std::ofstream(folder / "mixed.csv", std::ios::binary) << c.lines;
    CSchemaEditDlg editor(editing, nullptr, asker());
    dialogs.paths = {fromUtf8((folder / "mixed.csv").string())};
    editor.importFile();
    EXPECT_EQ(editor.values(), c.taken);
    const std::vector<std::wstring> told = dialogs.messageTexts();
    if (c.refused.empty()) {
      EXPECT_TRUE(told.empty());
      continue;
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(dialogs.shown.back().caption, L"Import");
    for (const std::wstring& line : c.refused) EXPECT_NE(told[0].find(L"\n" + line), std::wstring::npos) << toUtf8(told[0]);
  }

  // A file that cannot be read changes nothing and says so.
  editing.kind = ListKind::Ports;
  dialogs.shown.clear();
  CSchemaEditDlg editor(editing, nullptr, asker());
  dialogs.paths = {fromUtf8((folder / "absent.csv").string())};
  editor.importFile();
  EXPECT_EQ(editor.values(), (std::vector<std::wstring>{L"80", L"443"}));
  ASSERT_EQ(dialogs.messageTexts().size(), 1u);
  EXPECT_NE(dialogs.messageTexts()[0].find(L"cannot be read"), std::wstring::npos);
}

TEST(RefusedImportText, ListsTwentyLinesAndCountsTheRest) {
  std::vector<RefusedListLine> refused;
  for (int i = 0; i < 25; ++i) refused.push_back({L"x" + std::to_wstring(i), L"not a whole number"});
  const std::wstring text = refusedImportText(L"/f.csv", refused, ListKind::Ports);
  EXPECT_EQ(text.rfind(L"These lines of '/f.csv' were not imported: a port is a number from 1 to 65535.", 0), 0u);
  EXPECT_NE(text.find(L"\nx19 (not a whole number)\n... and 5 more"), std::wstring::npos) << toUtf8(text);
  EXPECT_EQ(text.find(L"x20"), std::wstring::npos);
}

TEST_F(Editor, AFileThatDoesNotExistIsNeverCreatedAndAFailedSaveKeepsTheEditorOpen) {
  editing.path = fromUtf8((folder / "absent.txt").string());
  {
    CSchemaEditDlg editor(editing, nullptr, asker());
    answers = {L"53"};
    editor.add();
    editor.accept();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_FALSE(fs::exists(folder / "absent.txt"));
  }
  editing.path = fromUtf8((folder / "ports.txt").string());
  CSchemaEditDlg editor(editing, nullptr, asker());
  fs::remove(folder / "ports.txt");
  fs::create_directories(folder / "ports.txt" / "inside");  // no rename can replace it
  editor.setResult(QDialog::Rejected);
  editor.accept();
  EXPECT_EQ(editor.result(), QDialog::Rejected);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, L"Cannot save the list");
  EXPECT_EQ(editor.values(), (std::vector<std::wstring>{L"80", L"443"}));
}

// A family file names its lists' files, and someone else may have written it: a file outside the
// models folder (one the user picked there too) or a link is shown read-only, saying why, and
// nothing the user does in the editor writes it or what it points at.
TEST_F(Editor, AFileOutsideTheModelsFolderOrALinkIsShownReadOnlyAndNeverWritten) {
  const testing::ScratchFolder outside;
  const std::string startup = "echo started\n80\n";
  outside.write("bashrc", startup);
  fs::create_symlink(outside.path() / "bashrc", folder / "to-outside.txt");
  fs::create_symlink(folder / "ports.txt", folder / "to-inside.txt");
  struct Case {
    fs::path path;
    std::vector<std::wstring> values;
    const wchar_t* why;
  };
  const Case cases[] = {
      {outside.path() / "bashrc", {L"80"}, L"it lies outside the models folder"},
      {folder / "to-outside.txt", {L"80"}, L"it lies outside the models folder"},
      {folder / "to-inside.txt", {L"80", L"443"}, L"it is a symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    dialogs.shown.clear();
    editing.path = fromUtf8(c.path.string());
    CSchemaEditDlg editor(editing, nullptr, asker());
    ASSERT_TRUE(editor.readOnly());
    ASSERT_TRUE(editor.readOnlyNote());
    EXPECT_EQ(fromQString(editor.readOnlyNote()->text()),
              L"'" + editing.path + L"' is shown read-only: " + c.why +
                  L". Lists are written only as your own files inside the models folder.");
    EXPECT_EQ(editor.values(), c.values);
    for (const char* name : {"Add", "Edit", "Remove", "Import", "Reset"}) {
      QPushButton* button = nullptr;
      for (QPushButton* b : editor.findChildren<QPushButton*>())
        if (b->text() == QLatin1String(name)) button = b;
      ASSERT_TRUE(button) << name;
      EXPECT_FALSE(button->isEnabled()) << name;
    }
    // What the buttons would do does nothing either: no value is asked for, none changes.
    editor.add();
    editor.list()->setCurrentRow(0);
    editor.editSelected();
    editor.removeSelected();
    editor.reset();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(editor.values(), c.values);
    editor.accept();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(outside.read("bashrc"), startup);
    EXPECT_EQ(file(), "Ports of the schema\r\n80\r\n443");
    EXPECT_TRUE(fs::is_symlink(c.path) || c.path.parent_path() == outside.path());
  }
  // A file of the models folder's own is no read-only one.
  editing.path = fromUtf8((folder / "ports.txt").string());
  CSchemaEditDlg editor(editing, nullptr, asker());
  EXPECT_FALSE(editor.readOnly());
  EXPECT_FALSE(editor.readOnlyNote());
}

TEST_F(Editor, TheAddressDialogRefusesAWrongAddressAndStaysOpen) {
  editing.kind = ListKind::Addresses;
  std::optional<std::wstring> got;
  QTimer::singleShot(0, [] {
    auto* dialog = QApplication::activeModalWidget();
    auto* edit = dialog->findChild<QLineEdit*>();
    edit->setText("300.1.1.1");
    QMetaObject::invokeMethod(dialog, [dialog, edit] {
      dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      edit->setText("10.0.0.1");
      dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    }, Qt::QueuedConnection);
  });
  got = askListValue(nullptr, editing, L"");
  EXPECT_EQ(got, std::optional<std::wstring>(L"10.0.0.1"));
  EXPECT_EQ(dialogs.messageTexts(), std::vector<std::wstring>{L"Wrong IP Address"});
}

}  // namespace
}  // namespace orvane
