/*
 * Keeps a RotationSettings copy in step with its fields and pushes it to the chart at most once a
 * second. Field signals write into values_ through the index accessors and set changed_. Values
 * set by the program go through showValue, so they stay exact in values_ rather than being read
 * back rounded from the field. A one-second timer calls pushIfChanged, which emits only when the
 * values differ from the last push. A user's scaling edit sets changed_ only through
 * commitScaling, and an Auto side copies range_ and disables its fields.
 */
#include "controls/chart/rotation_settings_dialog.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/ui/user_dialogs.h"

namespace orvane {
namespace {

// Bound of the integer fields (angles and scaling), used for both signs.
constexpr int kFieldLimit = 32767;

QSpinBox* integerField(const QString& name) {
  auto* field = new QSpinBox;
  field->setRange(-kFieldLimit, kFieldLimit);
  field->setAccessibleName(name);
  // Without keyboard tracking, valueChanged fires when typing is finished (Enter or focus leaving)
  // or an arrow steps the value, not on every keystroke.
  field->setKeyboardTracking(false);
  return field;
}

// Puts a value set by the program into its field without taking it as the user's edit. A
// value beyond the field's range widens the range, so the field shows what the chart uses.
template <class SpinBox, class Value>
void showValue(SpinBox& field, Value value) {
  // Blocking signals stops the valueChanged lambdas from writing the field's rounded value back
  // into values_: a centre of 0.12345 stays 0.12345 although the field shows 0.123.
  const QSignalBlocker quiet(&field);
  if (value < field.minimum()) field.setMinimum(value);
  if (value > field.maximum()) field.setMaximum(value);
  field.setValue(value);
}

}  // namespace

RotationSettingsDialog::RotationSettingsDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("3D Rotation"));
  setModal(false);
  static const QString axes[] = {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};

  auto* centerBox = new QGroupBox(QStringLiteral("Rotation Center"));
  auto* centerForm = new QFormLayout(centerBox);
  auto* angleBox = new QGroupBox(QStringLiteral("Euler angles"));
  auto* angleForm = new QFormLayout(angleBox);
  for (int i = 0; i < 3; ++i) {
    center_[i] = new QDoubleSpinBox;
    center_[i]->setDecimals(3);
    center_[i]->setSingleStep(0.05);
    center_[i]->setRange(-2147483647.0, 2147483647.0);
    center_[i]->setKeyboardTracking(false);
    center_[i]->setAccessibleName(QStringLiteral("Rotation center ") + axes[i]);
    centerForm->addRow(axes[i] + QLatin1Char(':'), center_[i]);
    connect(center_[i], &QDoubleSpinBox::valueChanged, this, [this, i](double value) {
      center(values_, i) = value;
      markChanged();
    });

    angle_[i] = integerField(QStringLiteral("Euler angle ") + axes[i]);
    angleForm->addRow(axes[i] + QLatin1Char(':'), angle_[i]);
    connect(angle_[i], &QSpinBox::valueChanged, this, [this, i](int value) {
      angle(values_, i) = value;
      markChanged();
    });
  }

  auto* scalingBox = new QGroupBox(QStringLiteral("Scaling"));
  auto* scalingLayout = new QHBoxLayout(scalingBox);
  static const QString names[] = {QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Top"),
                                  QStringLiteral("Bottom")};
  for (int i = 0; i < 4; ++i) {
    scaling_[i] = integerField(names[i]);
    // Scaling edits only update values_; the change is counted by commitScaling when the field is
    // left or Enter is pressed, after the pair is checked.
    connect(scaling_[i], &QSpinBox::valueChanged, this, [this, i](int value) { scaling(values_, i) = value; });
  }
  horAuto_ = new QCheckBox(QStringLiteral("Auto"));
  horAuto_->setAccessibleName(QStringLiteral("Horizontal auto"));
  verAuto_ = new QCheckBox(QStringLiteral("Auto"));
  verAuto_->setAccessibleName(QStringLiteral("Vertical auto"));
  for (bool horizontal : {true, false}) {
    auto* box = new QGroupBox(horizontal ? QStringLiteral("Horizontal") : QStringLiteral("Vertical"));
    auto* form = new QFormLayout(box);
    form->addRow(horizontal ? horAuto_ : verAuto_);
    const int first = horizontal ? 0 : 2;
    form->addRow(names[first] + QLatin1Char(':'), scaling_[first]);
    form->addRow(names[first + 1] + QLatin1Char(':'), scaling_[first + 1]);
    scalingLayout->addWidget(box);
    for (int i = first; i < first + 2; ++i)
      connect(scaling_[i], &QSpinBox::editingFinished, this, [this, horizontal] { commitScaling(horizontal); });
    // toggled also fires when setScaling checks the box, so the flag in values_ follows the
    // program's changes too; clicked fires only for the user and runs the check.
    connect(horizontal ? horAuto_ : verAuto_, &QCheckBox::toggled, this,
            [this, horizontal](bool on) { (horizontal ? values_.horAuto : values_.verAuto) = on ? 1 : 0; });
    connect(horizontal ? horAuto_ : verAuto_, &QCheckBox::clicked, this,
            [this, horizontal] { commitScaling(horizontal); });
  }

  auto* close = new QPushButton(QStringLiteral("&Close"));
  close->setAutoDefault(false);
  connect(close, &QPushButton::clicked, this, &RotationSettingsDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);

  auto* top = new QHBoxLayout;
  top->addWidget(centerBox);
  top->addWidget(angleBox);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(scalingBox);
  layout->addLayout(buttons);

  // Ticks every second for as long as the dialog exists, shown or hidden.
  timer_ = new QTimer(this);
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, &RotationSettingsDialog::pushIfChanged);
  timer_->start();
  // Both Auto boxes start unchecked, so this only enables the four scaling fields.
  updateScalingControls();
}

RotationSettings RotationSettingsDialog::values() const { return values_; }

void RotationSettingsDialog::setCenter(double x, double y, double z) {
  const double given[] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    center(values_, i) = given[i];
    showValue(*center_[i], given[i]);
  }
  markChanged();
}

void RotationSettingsDialog::setAngles(int x, int y, int z) {
  const int given[] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    angle(values_, i) = given[i];
    showValue(*angle_[i], given[i]);
  }
  markChanged();
}

void RotationSettingsDialog::setScaling(int horAuto, int left, int right, int verAuto, int top, int bottom) {
  if (horAuto != -1) horAuto_->setChecked(horAuto != 0);
  if (verAuto != -1) verAuto_->setChecked(verAuto != 0);
  const int given[] = {left, right, top, bottom};
  for (int i = 0; i < 4; ++i) {
    scaling(values_, i) = given[i];
    showValue(*scaling_[i], given[i]);
  }
  markChanged();
  // Runs after the given values are stored, so an Auto side ends up holding and showing range_ in
  // place of them.
  updateScalingControls();
}

void RotationSettingsDialog::setValues(const RotationSettings& s) {
  setCenter(s.centerX, s.centerY, s.centerZ);
  setAngles(s.angleX, s.angleY, s.angleZ);
  setScaling(s.horAuto, s.left, s.right, s.verAuto, s.top, s.bottom);
}

void RotationSettingsDialog::setScalingRange(int left, int right, int top, int bottom) {
  range_[0] = left;
  range_[1] = right;
  range_[2] = top;
  range_[3] = bottom;
  updateScalingControls();
}

void RotationSettingsDialog::pushIfChanged() {
  // The flag is cleared even when nothing is emitted, so later ticks wait for a new edit.
  if (!changed_) return;
  changed_ = false;
  const RotationSettings now = values();
  // The first push always emits; after that, an edit undone within one tick (angle 10 to 11 and
  // back to 10) emits nothing.
  if (pushedOnce_ && now == pushed_) return;
  pushed_ = now;
  pushedOnce_ = true;
  emit settingsChanged(now);
}

void RotationSettingsDialog::markPushed() {
  changed_ = false;
  // Recording the current values as pushed makes the next tick emit only if they change again.
  pushed_ = values();
  pushedOnce_ = true;
}

void RotationSettingsDialog::commitScaling(bool horizontal) {
  const int lowIndex = horizontal ? 0 : 2;
  // Refreshed first so that on an Auto side the pair compared is range_, not what was typed.
  updateScalingControls();
  int& low = scaling(values_, lowIndex);
  const int high = scaling(values_, lowIndex + 1);
  // Example: left 200 with right 150 sets left to 149, shows it and warns; equal values are
  // refused as well, so 150 and 150 also give 149.
  if (low >= high) {
    low = high - 1;
    showValue(*scaling_[lowIndex], low);
    markChanged();
    userDialogs().showMessage(this, MessageIcon::Warning, L"3D Rotation",
                              horizontal ? kHorizontalScalingError : kVerticalScalingError);
    return;
  }
  markChanged();
}

void RotationSettingsDialog::updateScalingControls() {
  for (bool horizontal : {true, false}) {
    const bool automatic = (horizontal ? horAuto_ : verAuto_)->isChecked();
    const int first = horizontal ? 0 : 2;
    for (int i = first; i < first + 2; ++i) {
      if (automatic) {
        // An Auto field mirrors range_ in both the settings and the field and is disabled so it
        // cannot be typed over.
        scaling(values_, i) = range_[i];
        showValue(*scaling_[i], range_[i]);
      }
      scaling_[i]->setEnabled(!automatic);
    }
  }
}

}  // namespace orvane
