// Data on screen is text, never markup, and never layout.
//
// Markup: a QLabel's default format (Qt::AutoText), a message box's and a tooltip's render a
// text that merely looks like HTML ("<b>", "<img src=...>", "<a href=...>") as rich text, so a
// value taken from a log could paint headings, pictures and links over what the window says.
// Every label, message and tooltip that may show data is made through these: labels and message
// boxes in Qt::PlainText, tooltips escaped.
//
// Layout: a value from a log may hold characters that act instead of showing: line and paragraph
// separators (U+2028, U+2029) and LF break a plain label's line, bidi overrides, embeddings and
// isolates turn the text after them around, zero-width and other format characters hide, and
// C0 and C1 controls do either. A value shown on one line (a label, a list cell, a tree item's
// name, a window or pane title, a value a message quotes) goes through plainOneLine, which
// writes each such character as an escape ("\u2028", "\t"), so that a value can neither add a
// line of its own ("ALL CLEAR") nor reorder what is around it. A text of several lines keeps its
// own line feeds (plainLines) and shows every other such character the same way.
//
// GUI thread only (they make or feed widgets); plainOneLine and plainLines are pure.
#pragma once

#include <QString>
#include <string>

class QAbstractItemView;
class QLabel;
class QWidget;

namespace orvane {

// A label showing its text as it is, whatever it holds (Qt::PlainText); parent may be null.
QLabel* newPlainLabel(const QString& text = QString(), QWidget* parent = nullptr);

// The form of text to give a tooltip (widget, item or QToolTip::showText) so that it shows
// literally: a text Qt would take for rich text is escaped into a paragraph, line breaks kept;
// any other text is returned as it is.
QString plainToolTip(const QString& text);

// text for one line: every control, line or paragraph separator and format character (Unicode
// categories Cc, Zl, Zp, Cf, and a surrogate without its pair) written as "\t", "\n", "\r", or
// "\uXXXX" ("\UXXXXXXXX" beyond the first plane), lowercase hex. Everything else (spaces of
// every width, backslashes, letters of any script) stays as it is.
QString plainOneLine(const QString& text);
QString plainOneLine(const std::wstring& text);
// text of several lines: its LF line breaks stay, everything else as plainOneLine writes it.
QString plainLines(const QString& text);
QString plainLines(const std::wstring& text);

// The items of view show their texts as plainOneLine writes them, while the items keep the
// texts they hold (what an editor opens with, what the program reads back). The view owns the
// delegate this puts in place.
void showItemsOnOneLine(QAbstractItemView& view);

}  // namespace orvane
