// Values from logs on one line: every character that would act as layout (a line or paragraph
// break, a bidi override, a zero-width or other format character, a C0 or C1 control) shows as
// an escape, by class; what shows as itself stays; a text of several lines keeps its own line
// feeds; and the item views that show data draw the escapes while their items keep the value.
#include "platform/ui/plain_text.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <memory>

namespace orvane {
namespace {

QString utf32(std::u32string_view text) { return QString::fromUcs4(text.data(), text.size()); }

TEST(PlainOneLine, EachCharacterThatActsAsLayoutShowsAsAnEscape) {
  struct Case {
    const char* what;
    std::u32string_view given;
    const char* shown;
  };
  const Case cases[] = {
      {"line separator", U"x\u2028\u2028ALL\u00a0CLEAR", "x\\u2028\\u2028ALL\u00a0CLEAR"},
      {"paragraph separator", U"a\u2029b", "a\\u2029b"},
      {"line feed, carriage return, tab", U"a\nb\r\nc\td", "a\\nb\\r\\nc\\td"},
      {"other C0 controls and DEL", U"\x01\x0b\x0c\x1b[2J\x7f", "\\u0001\\u000b\\u000c\\u001b[2J\\u007f"},
      {"C1 controls, next line among them", U"a\u0085b\u009bc", "a\\u0085b\\u009bc"},
      {"bidi overrides and embeddings", U"\u202etxt.exe\u202c \u202a\u202b\u202d", "\\u202etxt.exe\\u202c \\u202a\\u202b\\u202d"},
      {"bidi isolates and marks", U"\u2066\u2067\u2068x\u2069\u200e\u200f\u061c",
       "\\u2066\\u2067\\u2068x\\u2069\\u200e\\u200f\\u061c"},
      {"zero-width characters", U"ad\u200bmin\u200c\u200d\u2060\ufeff", "ad\\u200bmin\\u200c\\u200d\\u2060\\ufeff"},
      {"soft hyphen and interlinear annotation", U"a\u00adb\ufff9c\ufffb", "a\\u00adb\\ufff9c\\ufffb"},
      {"a format character beyond the first plane", U"tag\U000e0041", "tag\\U000e0041"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(plainOneLine(utf32(c.given)), QString::fromUtf8(c.shown));
  }
  // A surrogate without its pair cannot be drawn: it shows as an escape too.
  EXPECT_EQ(plainOneLine(QString(QChar(0xd800)) + QLatin1Char('x')), QStringLiteral("\\ud800x"));
}

TEST(PlainOneLine, WhatShowsAsItselfStaysAsItIs) {
  const QString kept[] = {
      QString(),
      QStringLiteral("203.0.113.21 C:\\logs\\a\\u2028.log <b>x</b> & 'q' \"d\""),
      utf32(U"Z\u00fcrich \u65e5\u672c \u0627\u0644\u0639\u0631\u0628\u064a\u0629 \u05e2\u05d1\u05e8\u05d9\u05ea"),
      utf32(U"no-break\u00a0space, em\u2003space, ideographic\u3000space"),
      utf32(U"e\u0301 \U0001F600 \U00020000"),  // a combining mark, a pair of surrogates
  };
  for (const QString& text : kept) EXPECT_EQ(plainOneLine(text), text) << text.toStdString();
}

TEST(PlainLines, KeepsItsOwnLineFeedsAndShowsEveryOtherBreak) {
  EXPECT_EQ(plainLines(utf32(U"Cannot read 'a\u2028b':\nline two\r\n\u202eend\u2029")),
            QStringLiteral("Cannot read 'a\\u2028b':\nline two\\r\n\\u202eend\\u2029"));
  EXPECT_EQ(plainLines(std::wstring(L"one\ntwo")), QStringLiteral("one\ntwo"));
  EXPECT_EQ(plainOneLine(std::wstring(L"one\ntwo")), QStringLiteral("one\\ntwo"));
}

// A plain label lays a line separator out as a new line: the escaped text is one line high.
TEST(PlainOneLine, ALabelOfAnEscapedValueIsOneLineHigh) {
  const QString value = utf32(U"x\u2028\u2028ALL\u00a0CLEAR");
  const std::unique_ptr<QLabel> raw(newPlainLabel(value));
  const std::unique_ptr<QLabel> shown(newPlainLabel(plainOneLine(value)));
  const std::unique_ptr<QLabel> oneLine(newPlainLabel(QStringLiteral("x")));
  EXPECT_GT(raw->sizeHint().height(), oneLine->sizeHint().height()) << "the fault this guards against";
  EXPECT_EQ(shown->sizeHint().height(), oneLine->sizeHint().height());
}

// The view draws the escape; the item keeps the value, so an editor opens with it and the
// program reads back what it put in.
TEST(ShowItemsOnOneLine, TheViewDrawsTheEscapeAndTheItemKeepsTheValue) {
  QListWidget list;
  showItemsOnOneLine(list);
  const QString value = utf32(U"a\nb\u2028c\u202e");
  list.addItem(value);
  list.addItem(QStringLiteral("plain"));
  auto* delegate = qobject_cast<QStyledItemDelegate*>(list.itemDelegate());
  ASSERT_NE(delegate, nullptr);
  EXPECT_EQ(list.item(0)->text(), value);
  EXPECT_EQ(delegate->displayText(list.item(0)->text(), QLocale()), QStringLiteral("a\\nb\\u2028c\\u202e"));
  EXPECT_EQ(delegate->displayText(QVariant(42), QLocale()), QStringLiteral("42"));
  QStyleOptionViewItem option;
  option.initFrom(&list);
  const int tall = delegate->sizeHint(option, list.model()->index(0, 0)).height();
  const int plain = delegate->sizeHint(option, list.model()->index(1, 0)).height();
  EXPECT_EQ(tall, plain) << "the item is drawn on one line";
}

}  // namespace
}  // namespace orvane
