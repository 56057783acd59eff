#include "platform/ui/plain_text.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTextDocument>

#include "platform/ui/qt_text.h"

namespace orvane {
namespace {

bool actsAsLayout(char32_t c) {
  switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Surrogate:  // only a lone one reaches here: a pair is one code point
      return true;
    default:
      return false;
  }
}

void appendEscape(QString& out, char32_t c) {
  switch (c) {
    case U'\t': out += QLatin1String("\\t"); return;
    case U'\n': out += QLatin1String("\\n"); return;
    case U'\r': out += QLatin1String("\\r"); return;
    default: break;
  }
  const bool firstPlane = c <= 0xFFFF;
  out += firstPlane ? QLatin1String("\\u") : QLatin1String("\\U");
  out += QString::number(static_cast<uint>(c), 16).rightJustified(firstPlane ? 4 : 8, QLatin1Char('0'));
}

QString escaped(const QString& text, bool keepLineFeeds) {
  QString out;
  qsizetype copiedUpTo = 0;  // text before this index is in out, or nothing needed escaping yet
  bool changed = false;
  for (qsizetype i = 0; i < text.size();) {
    char32_t c = text[i].unicode();
    qsizetype length = 1;
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(text[i], text[i + 1]);
      length = 2;
    }
    if (actsAsLayout(c) && !(keepLineFeeds && c == U'\n')) {
      if (!changed) out.reserve(text.size() + 16);
      changed = true;
      out += QStringView(text).sliced(copiedUpTo, i - copiedUpTo);
      appendEscape(out, c);
      copiedUpTo = i + length;
    }
    i += length;
  }
  if (!changed) return text;  // shared, not copied: most values hold nothing to escape
  out += QStringView(text).sliced(copiedUpTo);
  return out;
}

// The texts of a view's items as plainOneLine writes them; every other part of an item (its
// editor, its check box, its decoration) as the standard delegate does.
class OneLineItemDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QString displayText(const QVariant& value, const QLocale& locale) const override {
    // Before the base class, which turns LF into a line separator of its own.
    if (value.userType() == QMetaType::QString) return plainOneLine(value.toString());
    return plainOneLine(QStyledItemDelegate::displayText(value, locale));
  }
};

}  // namespace

QLabel* newPlainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

QString plainToolTip(const QString& text) {
  return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

QString plainOneLine(const QString& text) { return escaped(text, false); }
QString plainOneLine(const std::wstring& text) { return escaped(toQString(text), false); }
QString plainLines(const QString& text) { return escaped(text, true); }
QString plainLines(const std::wstring& text) { return escaped(toQString(text), true); }

void showItemsOnOneLine(QAbstractItemView& view) { view.setItemDelegate(new OneLineItemDelegate(&view)); }

}  // namespace orvane
