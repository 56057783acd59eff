/*
 * Holds five flags and three hidden buttons. Each setFlag works out which button wins, shows only
 * that one, shows the bar only when a button is shown, and centres the button. Resizes recentre
 * it, and a click emits its id.
 */
#include "controls/gui/pane_button_bar.h"

#include <QPushButton>
#include <algorithm>

namespace orvane {
namespace {

constexpr int kMinimumButtonWidthPx = 100;

}  // namespace

PaneButtonBar::PaneButtonBar(QWidget* parent) : QWidget(parent) {
  const QString texts[] = {QStringLiteral("Create Baseline"), QStringLiteral("Analyze"),
                           QStringLiteral("Check All")};
  for (int i = 0; i < 3; ++i) {
    auto* button = new QPushButton(texts[i], this);
    button->hide();
    const int id = kCreateBaselineButton + i;
    connect(button, &QPushButton::clicked, this, [this, id] { emit buttonPressed(id); });
    buttons_[static_cast<std::size_t>(i)] = button;
  }
  hide();
}

bool PaneButtonBar::anyFlagSet() const noexcept {
  return std::any_of(flags_.begin(), flags_.end(), [](std::int32_t f) { return f != 0; });
}

int PaneButtonBar::shownButton() const noexcept {
  if (flag(PaneFlag::TrainNow)) return kCreateBaselineButton;
  if (flag(PaneFlag::ClassifyNow)) return kAnalyzeButton;
  if (flag(PaneFlag::CheckAll)) return kCheckAllButton;
  return 0;
}

QPushButton* PaneButtonBar::button(int id) const {
  // Maps ids 1001 to 1003 onto indexes 0 to 2; any other id, including 0 for none, gives null.
  const int index = id - kCreateBaselineButton;
  return index >= 0 && index < 3 ? buttons_[static_cast<std::size_t>(index)] : nullptr;
}

bool PaneButtonBar::setFlag(PaneFlag which, std::int32_t value) {
  flags_[static_cast<std::size_t>(which)] = value;
  // isHidden, unlike isVisible, ignores hidden ancestors, so the return value reflects only this
  // bar's own state.
  const bool wasVisible = !isHidden();
  const int shown = shownButton();
  for (int id = kCreateBaselineButton; id <= kCheckAllButton; ++id) button(id)->setVisible(id == shown);
  setVisible(shown != 0);
  placeButton();
  return wasVisible != !isHidden();
}

void PaneButtonBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeButton();
}

void PaneButtonBar::placeButton() {
  QPushButton* shown = button(shownButton());
  if (!shown) return;
  // Centred, seven tenths of the bar high; wide enough for its text at any font size.
  const int buttonHeight = height() * 7 / 10;
  const int buttonWidth = std::max(kMinimumButtonWidthPx, shown->sizeHint().width());
  // Example: a 400 by 40 bar with a short caption gives a button 28 high and 100 wide at (150, 6).
  shown->setGeometry((width() - buttonWidth) / 2, (height() - buttonHeight) / 2, buttonWidth,
                     buttonHeight);
}

}  // namespace orvane
