/*
 * Builds one splitter pane: a title label, a host widget for a hosted control and a PaneButtonBar.
 * layOut places all three by hand whenever the pane is resized, the title changes or the bar
 * appears or goes. setControl creates the control into the host's layout. dropControl deletes the
 * control's widget on replacement and on destruction. Bar presses are re-emitted as the pane's own
 * buttonPressed.
 */
#include "controls/gui/splitter_pane.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/ui/control.h"
#include "platform/ui/user_dialogs.h"
#include "platform/ui/plain_text.h"

namespace orvane {
namespace {

// Space above and below a line's text, as a menu bar gives it.
constexpr int kLinePaddingPx = 8;

}  // namespace

SplitterPane::SplitterPane(QWidget* parent)
    : QWidget(parent), titleLabel_(newPlainLabel(QString(), this)), host_(new QWidget(this)), bar_(new PaneButtonBar(this)) {
  titleLabel_->setContentsMargins(6, 0, 6, 0);
  QFont titleFont = titleLabel_->font();
  titleFont.setBold(true);
  titleFont.setItalic(true);
  titleLabel_->setFont(titleFont);
  titleLabel_->setWordWrap(true);
  titleLabel_->hide();
  // The host's layout has no margins, so the control's widget fills the host.
  auto* hostLayout = new QVBoxLayout(host_);
  hostLayout->setContentsMargins(0, 0, 0, 0);
  connect(bar_, &PaneButtonBar::buttonPressed, this, &SplitterPane::buttonPressed);
}

SplitterPane::~SplitterPane() { dropControl(); }

// For a 16-pixel font a line is 24 pixels.
int SplitterPane::lineHeight() const { return fontMetrics().height() + kLinePaddingPx; }

void SplitterPane::setTitleText(const std::wstring& text) {
  title_ = text;
  titleLabel_->setText(plainLines(text));  // a title may name a cluster, whose name is data; its own lines stay
  titleLabel_->setVisible(!text.empty());
  layOut();
}

void SplitterPane::setFlag(PaneFlag which, std::int32_t value) {
  if (bar_->setFlag(which, value)) layOut();
}

void SplitterPane::dropControl() {
  if (!control_) return;
  // The widget goes with the pane's reference; a caller still holding the control finds it
  // without a widget.
  if (Control* control = controlOf(*control_)) delete control->widget();
  control_ = nullptr;
}

void SplitterPane::setControl(const std::wstring& classIdOrProgId) {
  // The old control and class are cleared before creating, so a failure leaves the pane empty with
  // an empty class.
  dropControl();
  controlClass_.clear();
  try {
    control_ = createControl(classIdOrProgId, host_);
  } catch (...) {
    throw ComError(E_FAIL, L"The pane's control \"" + classIdOrProgId +
                               L"\" could not be created: " + errorText(std::current_exception()));
  }
  controlClass_ = classIdOrProgId;
  QWidget* widget = controlOf(*control_)->widget();
  host_->layout()->addWidget(widget);
  widget->show();
}

ComPtr<Dispatch> SplitterPane::control() const {
  if (!control_) throw ComError(E_FAIL, L"The pane holds no control.");
  return control_;
}

void SplitterPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

// At width w, for a line of 24 and a label that wraps to 48 pixels with a 16-pixel font: 24 + 32 =
// 56.
int SplitterPane::titleHeight(int w) const {
  const int oneLine = QFontMetrics(titleLabel_->font()).height();
  const int text = titleLabel_->heightForWidth(w);
  return lineHeight() + std::max(0, text - oneLine);
}

void SplitterPane::layOut() {
  const int w = width();
  const int h = height();
  const int m = lineHeight();
  const bool title = !titleLabel_->isHidden() || !title_.empty();
  const bool bar = !bar_->isHidden() || bar_->anyFlagSet();
  // The title is at least one line and otherwise capped at what the bar leaves. With h = 100, m =
  // 24 and a bar, the cap is max(24, 52) = 52.
  const int top = title ? std::min(titleHeight(w), std::max(m, h - (bar ? 2 * m : 0))) : 0;
  const int bottom = bar ? 2 * m : 0;
  if (title) titleLabel_->setGeometry(0, 0, w, top);
  // The control gets whatever lies between the title and the bar, never a negative height.
  host_->setGeometry(0, top, w, std::max(0, h - top - bottom));
  if (bar) bar_->setGeometry(0, h - 2 * m, w, 2 * m);
}

}  // namespace orvane
