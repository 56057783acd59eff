// Data on screen is text, never markup. A QLabel's default format (Qt::AutoText), a message
// box's and a tooltip's render a text that merely looks like HTML ("<b>", "<img src=...>",
// "<a href=...>") as rich text, so a value taken from a log could paint headings, pictures and
// links over what the window says. Every label, message and tooltip that may show data is
// made through these: labels and message boxes in Qt::PlainText, tooltips escaped.
//
// GUI thread only (they make or feed widgets).
#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace orvane {

// A label showing its text as it is, whatever it holds (Qt::PlainText); parent may be null.
QLabel* newPlainLabel(const QString& text = QString(), QWidget* parent = nullptr);

// The form of text to give a tooltip (widget, item or QToolTip::showText) so that it shows
// literally: a text Qt would take for rich text is escaped into a paragraph, line breaks kept;
// any other text is returned as it is.
QString plainToolTip(const QString& text);

}  // namespace orvane
