// What the data-source page does with a path the user typed into its grid, with a W3C log whose
// conversion the user stopped, and which window its trusted-address rows open: the page never
// names a file its source does not read, and says why when it keeps what it had.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "analysis/datasource/firewall_log_formats.h"
#include "console/pages/common/module_strings.h"
#include "console/runs/progress_dialog.h"
#include "platform/oleaut/utf8.h"
#include "tests/console/pages/data_source/data_source_page_fixture.h"
#include "tests/modal_dialog_script.h"
#include "tests/platform/win32/data_read_seams.h"

namespace orvane {
namespace {

using testing::BlockedDataReads;
using testing::DataSourcePageTest;

// An SQLite file (what the page's Access kind opens) with one table of the model's columns.
std::wstring sqliteFileWithEvents(const testing::ScratchFolder& folder, const std::string& name) {
  const std::string path = (folder.path() / name).string();
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "create table events (host text, port integer); insert into events values ('a', 80);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  return fromUtf8(path);
}

std::string w3cLogOf(std::size_t bytes) {
  std::string log = "#Software: a web server\r\n#Fields: date cs-uri\r\n";
  while (log.size() < bytes) log += "2009-01-01 /index.html\r\n";
  return log;
}

class TypedAndStoppedPaths : public DataSourcePageTest {
 protected:
  // The page's grid on screen, tall enough to list every row.
  QWidget* shownGrid() {
    // The kind was chosen through the page's observer: the grid shows its rows as they are now.
    callMethod(*page->propertyList(), L"RefreshNow");
    QWidget* view = controlOf(*splitter)->widget();
    view->setParent(nullptr);
    view->resize(760, 1400);
    view->show();
    QApplication::setActiveWindow(view);
    return controlOf(*page->propertyList())->widget();
  }

  // Types into the grid's path row as the user does: the row is clicked, the text typed over
  // the field's, and the key pressed. False when no row opens a path editor.
  bool typeInPathRow(QWidget* grid, const QString& typed, Qt::Key key) {
    QWidget* viewport = qobject_cast<QAbstractScrollArea*>(grid)->viewport();
    const int rowHeight = std::max(grid->fontMetrics().height() + 4, 18);
    for (int y = rowHeight / 2; y < viewport->height(); y += rowHeight) {
      QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(40, y));
      for (QLineEdit* field : viewport->findChildren<QLineEdit*>()) {
        if (!field->isVisible() || field->accessibleName() != QStringLiteral("Path")) continue;
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, key);
        return true;
      }
    }
    return false;
  }

  DataSourceDescription stored(ModelFamily& family) {
    DataSourceDescription d;
    family.configuration().loadDataSourceFor(d, true);
    return d;
  }
};

// A database path typed and entered is the page's path: the table row lists that file's tables
// at once, and no chooser opens in its place. A path with a slip is refused, saying so with the
// path, and the row names the file the page had.
TEST_F(TypedAndStoppedPaths, ADatabasePathTypedIntoTheGridIsTakenAsTyped) {
  ModelFamily& family = makeFamily({L"host", L"port"});
  const std::wstring database = sqliteFileWithEvents(scratch, "typed.mdb");
  open(family);
  ASSERT_TRUE(chooseKind(SourceKind::Access)) << lastMessage();
  QWidget* grid = shownGrid();

  ASSERT_TRUE(typeInPathRow(grid, QString::fromStdWString(database), Qt::Key_Return));
  EXPECT_EQ(textOf(kItemAccessFile), database);
  EXPECT_TRUE(dialogs.shown.empty()) << lastMessage();
  EXPECT_EQ(choicesOf(item(kItemAccessTable)), (std::vector<std::wstring>{L"Choose a table or a view", L"events"}));
  putProperty(*item(kItemAccessTable), L"value", Variant(std::int32_t{1}));
  commit(item(kItemAccessTable));
  EXPECT_EQ(stored(family).tableOrView, L"events");
  EXPECT_TRUE(dialogs.shown.empty()) << lastMessage();

  const std::wstring slip = database + L"x";
  ASSERT_TRUE(typeInPathRow(grid, QString::fromStdWString(slip), Qt::Key_Tab));
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, L"Database file path");
  EXPECT_EQ(dialogs.shown[0].text, L"There is no file '" + slip + L"'. The data source stays as it was.");
  EXPECT_EQ(textOf(kItemAccessFile), database);
  EXPECT_EQ(stored(family).tableOrView, L"events");
  saveScreenshot("data_source_typed_path.png");
}

// Stopped while the log's read waits, the conversion's window stays open and says that the log
// was not converted and which copy the source still reads; the page's row names that copy, not
// the log the user chose, and the stored source is the one before.
TEST_F(TypedAndStoppedPaths, AStoppedW3CConversionSaysWhichCopyTheSourceStillReads) {
  ModelFamily& family = makeFamily({L"date", L"cs-uri"});
  const std::wstring first = fromUtf8(scratch.write("first.log", w3cLogOf(200)).string());
  const std::wstring next = fromUtf8(scratch.write("next.log", w3cLogOf(std::size_t{1} << 20)).string());
  open(family);
  ASSERT_TRUE(chooseKind(SourceKind::W3C)) << lastMessage();
  ASSERT_TRUE(choosePath(kItemW3CFile, first)) << lastMessage();
  const std::wstring copy = scratch.wide("first.csv");
  ASSERT_EQ(stored(family).tableOrView, L"first#csv");

  BlockedDataReads hung(toUtf8(next));
  std::vector<std::wstring> lines;
  bool endShown = false;
  auto* timer = new QTimer;
  auto state = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [&, timer, state] {
    auto* window = dynamic_cast<CNotificatorDlg*>(QApplication::activeModalWidget());
    if (!window) return;
    if (*state == 0 && hung.blocked() > 0) {
      window->button()->click();
      *state = 1;
    } else if (*state == 1 && window->state() == ProgressLog::State::Finished) {
      endShown = true;
      lines = window->lines();
      QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
      window->grab().save(QCoreApplication::applicationDirPath() +
                          QStringLiteral("/screenshots/w3c_conversion_stopped.png"));
      *state = 2;
      window->button()->click();
      timer->deleteLater();
    }
  });
  timer->start(5);
  EXPECT_FALSE(choosePath(kItemW3CFile, next));
  EXPECT_TRUE(endShown) << "the window waited for OK";
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      L"Stopped: " + next + L" was not converted. The data source still reads the copy made before: " +
                          copy),
            lines.end());
  EXPECT_EQ(textOf(kItemW3CFile), copy);
  EXPECT_EQ(stored(family).tableOrView, L"first#csv");
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "next.csv"));
}

// Each log kind's trusted row opens the address lists under the row's own caption.
TEST_F(TypedAndStoppedPaths, ATrustedRowOpensTheListsUnderItsOwnCaption) {
  ModelFamily& family = makeFamily({L"host"});
  open(family);
  for (const FirewallLogFormat& format : firewallLogFormats()) {
    const std::wstring caption = pageText(format.page.trustedText);
    SCOPED_TRACE(toUtf8(caption));
    std::wstring title;
    testing_qt::whenOpen([&title, id = format.page.trustedItem](QDialog& dialog) {
      title = dialog.windowTitle().toStdWString();
      dialog.grab().save(QCoreApplication::applicationDirPath() +
                         QStringLiteral("/screenshots/trusted_lists_of_item_%1.png").arg(id));
      dialog.reject();
    });
    std::wstring out;
    page->onClick(out, L"", format.page.trustedItem);
    EXPECT_EQ(title, caption);
  }
}

}  // namespace
}  // namespace orvane
