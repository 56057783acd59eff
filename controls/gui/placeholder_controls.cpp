/*
 * The placeholder controls paint their area white with a black ellipse inscribed in it. A property
 * page is a widget titled General that holds one label, kept at the top by a stretch below it.
 */
#include "controls/gui/placeholder_controls.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "platform/ui/qt_text.h"
#include "platform/ui/plain_text.h"

namespace orvane {
namespace {

class EllipseWidget final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    // The half-pixel inset keeps the antialiased one-pixel outline inside the widget, so no edge
    // is clipped.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
};

}  // namespace

XTabber::XTabber() { adoptWidget(new EllipseWidget()); }

ProgressTracker::ProgressTracker() { adoptWidget(new EllipseWidget()); }

GeneralPropertyPage::GeneralPropertyPage(const std::wstring& text) {
  auto* page = new QWidget();
  page->setWindowTitle(QStringLiteral("General"));
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(newPlainLabel(toQString(text), page));
  layout->addStretch();
  adoptWidget(page);
}

}  // namespace orvane
