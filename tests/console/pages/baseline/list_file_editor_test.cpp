// The list file editor offscreen, its value dialogs replaced by a script.
#include "console/pages/baseline/list_file_editor.h"
#include "console/pages/baseline/list_import.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QScreen>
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
#include "platform/ui/qt_user_dialogs.h"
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
    return [this](QWidget*, const ListFileEditing&, const std::wstring& initial, const std::vector<std::wstring>& taken) {
      asked.push_back(initial);
      takenWhenAsked.push_back(taken);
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
  std::vector<std::vector<std::wstring>> takenWhenAsked;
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
  // Add refuses what the list holds; an edit, what the others hold.
  EXPECT_EQ(takenWhenAsked, (std::vector<std::vector<std::wstring>>{
                                {L"80", L"443"}, {L"80", L"443", L"8080"}, {L"80", L"8080"}}));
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
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, L"Import: the chosen file's values replace the whole list")
      << "the chooser says what an import does to the list";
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
       {L"abc (not a whole number)", L"99999 (above 65535)", L"-1 (below 1)", L"10.1.2.3 (not a whole number)",
        L"0 (below 1)"}},
      {ListKind::Ports, "-1\n25\n", {L"25"}, {L"-1 (below 1)"}},
      // A value comes once, as the list's readers tell values apart.
      {ListKind::Ports, "Header\n443\n443\n0443\n80\n\"80\"\n22\n", {L"443", L"80", L"22"},
       {L"443 (listed twice)", L"0443 (listed twice)", L"80 (listed twice)"}},
      {ListKind::Addresses, "10.0.0.1\n10.0.0.01\n10.0.0.2\n", {L"10.0.0.1", L"10.0.0.2"}, {L"10.0.0.01 (listed twice)"}},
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

// A file chosen by mistake (empty, a header alone, another kind of list, a program, a file in
// another encoding) gives no value: the list stays as it was, and the box says why.
TEST_F(Editor, AnImportThatGivesNoValueKeepsTheListAndSaysWhy) {
  const wchar_t* const kUtf16Said =
      L"cannot be read: it is UTF-16 text, and lists are read as UTF-8: save it as UTF-8. The list stays as it was.";
  struct Case {
    const char* name;
    std::string bytes;
    const wchar_t* said;
    std::vector<std::wstring> lines;  // refused lines the box lists
  };
  const Case cases[] = {
      {"empty", "", L"holds no port (a port is a number from 1 to 65535)", {}},
      {"a header alone", "Port\r\n", L"holds no port (a port is a number from 1 to 65535)", {}},
      {"addresses", "Address\n10.0.0.1\n-1\n", L"holds no port", {L"10.0.0.1 (not a whole number)", L"-1 (below 1)"}},
      {"a program", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0\n80\n\xff\xfe", 30),
       L"is not a text file", {}},
      // Which encoding to save in is said, whichever order the bytes of UTF-16 take.
      {"UTF-16", std::string("P\0o\0r\0t\0\n\0" "8\0" "0\0\n\0", 16), kUtf16Said, {}},
      {"UTF-16 with its mark", std::string("\xff\xfeP\0o\0r\0t\0\r\0\n\0" "8\0" "0\0\r\0\n\0", 22), kUtf16Said, {}},
      {"UTF-16 big-endian", std::string("\xfe\xff\0P\0o\0r\0t\0\n\0" "8\0" "0\0\n", 18), kUtf16Said, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.shown.clear();
    std::ofstream(folder / "chosen.csv", std::ios::binary | std::ios::trunc) << c.bytes;
    CSchemaEditDlg editor(editing, nullptr, asker());
    dialogs.paths = {fromUtf8((folder / "chosen.csv").string())};
    editor.importFile();
    EXPECT_EQ(editor.values(), (std::vector<std::wstring>{L"80", L"443"}));
    ASSERT_EQ(dialogs.messageTexts().size(), 1u);
    const std::wstring told = dialogs.messageTexts()[0];
    EXPECT_EQ(dialogs.shown.back().caption, L"Import");
    EXPECT_EQ(told.rfind(L"'" + fromUtf8((folder / "chosen.csv").string()) + L"' " + c.said, 0), 0u) << toUtf8(told);
    EXPECT_NE(told.find(L"The list stays as it was."), std::wstring::npos) << toUtf8(told);
    for (const std::wstring& line : c.lines) EXPECT_NE(told.find(L"\n" + line), std::wstring::npos) << toUtf8(told);
    const std::unique_ptr<QMessageBox> box = makeMessageBox(nullptr, MessageIcon::Warning, L"Import", told, QMessageBox::Ok);
    box->show();
    QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
    box->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/list_import_") +
                    QString::fromUtf8(c.name).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".png"));
  }
}

// However many refused lines a file holds and however long they are, the box lists a few, each
// cut short, and counts the rest: it stays within the screen, its OK button on it.
TEST_F(Editor, TheBoxOfRefusedLinesStaysWithinTheScreen) {
  {
    std::ofstream out(folder / "long.csv", std::ios::binary);
    out << "Port\n25\n";
    for (int i = 0; i < 3000; ++i) out << "x" << i << std::string(2000, 'y') << "\n";
  }
  CSchemaEditDlg editor(editing, nullptr, asker());
  dialogs.paths = {fromUtf8((folder / "long.csv").string())};
  editor.importFile();
  EXPECT_EQ(editor.values(), std::vector<std::wstring>{L"25"});
  ASSERT_EQ(dialogs.messageTexts().size(), 1u);
  const std::wstring told = dialogs.messageTexts()[0];
  EXPECT_EQ(told.rfind(L"The import replaced the whole list with what '" + fromUtf8((folder / "long.csv").string()) +
                          L"' holds (1 taken). These lines were not imported: a port is a number from 1 to 65535.",
                      0),
            0u)
      << toUtf8(told.substr(0, 300));
  EXPECT_NE(told.find(L"\nx9yyy"), std::wstring::npos) << toUtf8(told.substr(0, 400));
  EXPECT_EQ(told.find(L"\nx10yyy"), std::wstring::npos) << "ten lines are listed";
  EXPECT_NE(told.find(L"\n... and 2990 more"), std::wstring::npos);
  std::size_t longest = 0;
  for (const QString& line : toQString(told).split(QLatin1Char('\n')).mid(1)) longest = std::max<std::size_t>(longest, line.size());
  EXPECT_LE(longest, 80u);

  // The box the user is shown.
  const std::unique_ptr<QMessageBox> box = makeMessageBox(nullptr, MessageIcon::Warning, L"Import", told, QMessageBox::Ok);
  box->show();
  const QRect screen = box->screen()->availableGeometry();
  EXPECT_LE(box->frameGeometry().height(), screen.height());
  EXPECT_LE(box->frameGeometry().width(), screen.width());
  QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
  box->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/list_import_refused_lines.png"));
}

// Add and Edit run the value dialogs, which refuse a value the list holds (443 twice, or 0443)
// and say why a number is wrong (-1 is below 1); an edited value may stay as it was.
TEST_F(Editor, AddAndEditRefuseAValueTheListHoldsAndSayWhyANumberIsWrong) {
  CSchemaEditDlg editor(editing, nullptr);
  // Types each text in the next value dialog and presses OK; after the last, the dialog has
  // taken it.
  const auto typeInTurn = [](std::vector<QString> texts) {
    QTimer::singleShot(0, [texts] {
      auto* dialog = QApplication::activeModalWidget();
      auto* edit = dialog->findChild<QLineEdit*>();
      for (const QString& text : texts) {
        edit->setText(text);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      }
    });
  };
  typeInTurn({"443", "-1", "8080"});
  editor.add();
  EXPECT_EQ(editor.values(), (std::vector<std::wstring>{L"80", L"443", L"8080"}));
  EXPECT_EQ(dialogs.messageTexts(),
            (std::vector<std::wstring>{L"443 is in the list already.",
                                       L"Wrong Number: -1 is below 1. A port is a number from 1 to 65535."}));
  dialogs.shown.clear();
  editor.list()->setCurrentRow(0);
  typeInTurn({"0443", "80"});
  editor.editSelected();
  EXPECT_EQ(editor.values(), (std::vector<std::wstring>{L"80", L"443", L"8080"}));
  EXPECT_EQ(dialogs.messageTexts(), std::vector<std::wstring>{L"0443 is in the list already."});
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
      {folder / "to-outside.txt", {L"80"}, L"it is a symbolic link"},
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
