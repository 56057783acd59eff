// The list file editor offscreen, its value dialogs replaced by a script.
#include "console/pages/baseline/list_file_editor.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/oleaut/utf8.h"
#include "platform/ui/scripted_dialogs.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

struct Editor : ::testing::Test {
  Editor() : scope(dialogs) {
    std::string pattern = (fs::temp_directory_path() / "orvane-editor-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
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
