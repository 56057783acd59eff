// Row drawing: the layout of a row, what each row kind writes in its cells (recorded from the
// painting itself), and screenshots of a filled page in a light and a dark palette.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QStyleFactory>

#include "controls/gui/property_row_painter.h"
#include "tests/controls/gui/property_test_support.h"

namespace orvane {
namespace {

using testing::bstrArray;

// A paint device that keeps the texts drawn on it, in order.
class TextRecorder : public QPaintDevice {
 public:
  // The recorder reports a device of the given size with 32-bit depth, 96 dpi and a pixel ratio of
  // 1, so text layout on it matches a plain screen at that scale.
  explicit TextRecorder(QSize size) : size_(size) {}
  // Every painter on this device shares the one engine, so texts accumulate across painters for
  // the recorder's lifetime.
  QPaintEngine* paintEngine() const override { return &engine_; }
  const QStringList& texts() const { return engine_.texts; }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      case PdmDepth: return 32;
      case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
      case PdmDevicePixelRatio: return 1;
      // The scaled ratio is the ratio 1 multiplied by Qt's fixed scale constant.
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      default: return 1;
    }
  }

 private:
  // Accepts every drawing call but keeps only text items, dropping shapes, images and pixmaps.
  // texts therefore holds exactly the drawn strings, one entry per text item, in drawing order.
  struct Engine : QPaintEngine {
    Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    // A label with a mnemonic arrives as several text items, so one visible name can give several
    // entries.
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
    Type type() const override { return QPaintEngine::User; }
    QStringList texts;
  };
  QSize size_;
  // Declared mutable because paintEngine is const yet must hand out a non-const engine.
  mutable Engine engine_;
};

TEST(PropertyRowGeometry, An18PixelRowHasTheFixedLayout) {
  const QRect client(0, 0, 216, 200);
  const QRect row(0, 0, 216, 18);
  EXPECT_EQ(propertyExpandBox(row, client), QRect(4, 5, 9, 9));  // x 4..12, y 5..13
  const QRect cell = propertyValueCell(row, client);
  EXPECT_EQ(propertyDividerX(row, client), 16 + 100);
  // The value cell starts 3 pixels right of the divider, at 116 + 3 = 119. It is 216 − 119 = 97
  // wide and one pixel shorter than the 18-pixel row.
  EXPECT_EQ(cell, QRect(119, 0, 97, 17));
  EXPECT_EQ(propertyValueColumnLeft(client), 16 + 100 + 3);
}

class PropertyDrawing : public testing::GridTest {
 protected:
  // The texts one row paints.
  QStringList textsOf(const PropertyItem& row, bool selected = false, bool covered = false) {
    // The 400 by 20 device holds exactly one row, while the taller client rect stands for the grid
    // the row belongs to.
    TextRecorder recorder(QSize(400, 20));
    QPainter painter(&recorder);
    RowPaint paint;
    paint.row = &row;
    paint.rect = QRect(0, 0, 400, 20);
    paint.client = QRect(0, 0, 400, 200);
    // selected and valueCovered model a selected row whose in-place editor lies over its value
    // cell.
    paint.selected = selected;
    paint.valueCovered = covered;
    paintPropertyRow(painter, *list, paint);
    painter.end();
    return recorder.texts();
  }
};

TEST_F(PropertyDrawing, EachRowKindWritesItsNameAndValue) {
  auto cat = category(1000, L"R&D");
  auto text = cat->addStringProperty(1, L"Owner", L"R&D team");
  auto secret = cat->addSecretProperty(2, L"Password", L"abc");
  auto empty = cat->addSecretProperty(3, L"Empty", L"");
  auto path = cat->addPathProperty(4, L"File", L"/a.csv");
  auto popup = cat->addPopupEdit(5, L"Filter", L"port = 22", L"Edit", {}, {});
  auto choice = cat->addChoiceProperty(6, L"Kind", bstrArray({L"CSV", L"SQL"}), 1);
  // Index 5 lies outside the one-entry list, so this row writes no value, as the "Gone" case
  // expects.
  auto outside = cat->addChoiceProperty(7, L"Gone", bstrArray({L"CSV"}), 5);
  auto flag = cat->addBoolProperty(8, L"Trusted", bstrArray({L"No", L"Yes"}), 1);
  struct Case {
    const PropertyItem* row;
    QStringList texts;
  };
  // A secret is drawn as one asterisk per character ("abc" gives "***"), and an empty secret draws
  // nothing. Path rows add a "..." button and popup rows their button text. A choice row shows its
  // selected entry (index 1 gives "SQL"), and the bool row shows the caption at its index.
  const Case cases[] = {
      // "&" in a name underlines the next character, which is drawn as a text item of its own.
      {cat->row().get(), {"R", "D"}},
      {text->row().get(), {"Owner", "R&D team"}},  // values show the ampersand
      {secret->row().get(), {"Password", "***"}},
      {empty->row().get(), {"Empty"}},
      {path->row().get(), {"File", "/a.csv", "..."}},
      {popup->row().get(), {"Filter", "port = 22", "Edit"}},
      {choice->row().get(), {"Kind", "SQL"}},
      {outside->row().get(), {"Gone"}},
      {flag->row().get(), {"Trusted", "Yes"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(textsOf(*c.row), c.texts) << c.row->name();
  }
  // A selected row whose editor covers the value cell draws only its name; a category's check
  // box caption stays.
  EXPECT_EQ(textsOf(*text->row(), true, true), QStringList{"Owner"});
  // Once the check box is shown, the category also writes its caption, even when selected.
  cat->setShowCheckbox(true);
  cat->setCheckboxCaption(L"Enabled");
  EXPECT_EQ(textsOf(*cat->row(), true), (QStringList{"R", "D", "Enabled"}));
}

// Fills a page with every row kind, a collapsed category and an open editor.
class PropertyScreenshots : public testing::GridTest {
 protected:
  void fillPage() {
    list->resize(520, 420);
    auto source = category(1000, L"Data source");
    source->addChoiceProperty(1, L"Connection type", bstrArray({L"Text file (CSV)", L"SQL Server"}), 0);
    source->addPathProperty(2, L"Log file", L"/var/log/firewall/pix-2026-12.csv");
    source->addStringProperty(3, L"Server", L"analysis-db.example.org");
    source->addSecretProperty(4, L"Password", L"hunter22");
    auto period = category(1001, L"Time period");
    period->setShowCheckbox(true);
    period->setChecked(true);
    period->setCheckboxCaption(L"Filter by dates");
    auto since = period->addStringProperty(5, L"From", L"12/1/2026 8:00:00 AM");
    since->setIsDateTime(true);
    period->addStringProperty(6, L"Last days", L"30")->setIsInteger(true);
    auto filters = category(1002, L"Filters");
    filters->addPopupEdit(7, L"Training filter", L"dst_port = 443", L"Edit...", {}, {});
    filters->addBoolProperty(8, L"Skip trusted", bstrArray({L"No", L"Yes"}), 1);
    filters->addStringProperty(9, L"Read only", L"fixed value")->setIsReadonly(true);
    auto advanced = category(1003, L"Advanced");
    advanced->addStringProperty(10, L"Cache size", L"4096");
    // refreshNow builds the rows before they are found by name. Advanced is collapsed, so Cache
    // size is not painted, and Server is selected, so its text editor is open.
    list->refreshNow();
    list->toggleRow(rowNamed(L"Advanced"));
    list->selectRow(rowNamed(L"Server"));
  }

  QString save(const QString& name) {
    // Pending events are processed first so layout and paints land before the grab. Files go to a
    // screenshots folder beside the test binary.
    QCoreApplication::processEvents();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    const QString file = folder + QLatin1Char('/') + name;
    EXPECT_TRUE(list->grab().save(file));
    return file;
  }

  QStringList paintedTexts() {
    TextRecorder recorder(list->viewport()->size());
    // Renders the viewport onto a recorder of its own size, collecting every text the page paints.
    list->viewport()->render(&recorder);
    return recorder.texts();
  }
};

TEST_F(PropertyScreenshots, AFilledPageShowsItsTextsInLightAndDarkPalettes) {
  fillPage();
  const QStringList texts = paintedTexts();
  for (const char* expected :
       {"Data source", "Connection type", "Text file (CSV)", "Log file", "...", "Server", "Password",
        "********", "Time period", "Filter by dates", "From", "Last days", "30", "Training filter",
        "dst_port = 443", "Edit...", "Skip trusted", "Yes", "Read only", "fixed value", "Advanced"}) {
    EXPECT_TRUE(texts.contains(QString::fromLatin1(expected))) << expected;
  }
  // hunter22 has 8 characters, which matches the "********" expected above.
  EXPECT_FALSE(texts.contains(QStringLiteral("hunter22")));  // never shown in clear
  EXPECT_FALSE(texts.contains(QStringLiteral("Cache size")));  // its category is collapsed
  // Selecting Server leaves the text editor as the current editor.
  EXPECT_EQ(list->currentEditor(), static_cast<InPlaceEditor*>(list->textEditor()));

  const QImage light = QImage(save(QStringLiteral("property_list_light.png")));
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(45, 45, 48));
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::AlternateBase, QColor(40, 40, 40));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  dark.setColor(QPalette::Button, QColor(60, 60, 64));
  dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  dark.setColor(QPalette::Highlight, QColor(38, 79, 120));
  dark.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
  list->setPalette(dark);
  const QImage darkImage = QImage(save(QStringLiteral("property_list_dark.png")));
  // The dark page really is dark where the light one is light.
  const QPoint blank(list->viewport()->width() - 5, list->viewport()->height() - 5);
  EXPECT_GT(qGray(light.pixel(blank)), 200);
  EXPECT_LT(qGray(darkImage.pixel(blank)), 60);
}

TEST_F(PropertyScreenshots, AnOpenDropdownAndAnOpenDateEditor) {
  fillPage();
  // From is a date-time string row, so selecting it opens the date editor for the screenshot.
  list->selectRow(rowNamed(L"From"));
  save(QStringLiteral("property_list_date_editor.png"));
  list->selectRow(rowNamed(L"Connection type"));
  list->choiceEditor()->openOrCloseList();
  QCoreApplication::processEvents();
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  // The dropdown is grabbed from the list widget itself rather than from the grid.
  EXPECT_TRUE(list->choiceEditor()->list()->grab().save(folder + QStringLiteral("/property_list_dropdown.png")));
  list->choiceEditor()->closeList();
}

}  // namespace
}  // namespace orvane
