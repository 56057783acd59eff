// The "3D Rotation" dialog of a 3D chart: rotation centre, Euler angles and the scaling of the
// drawing. It is an ordinary non-modal dialog on the GUI thread; while it exists it holds the
// chart's settings (values()): exactly the values set by the program (a centre finer than the
// three decimals the field shows, an angle beyond the field's range) until the user edits that
// field. Edits reach the chart through a one-second timer: a tick
// that finds the values changed since the last push emits settingsChanged, so typing does not
// redraw on every keystroke. Scaling is checked when a value is committed (field left, Enter,
// Auto clicked): left must stay below right and top below bottom, else the lower side becomes
// one pixel less than the other and the user is told.
//
// "&Close", Escape and Enter hide the dialog; it keeps its values and can be shown again.
// GUI thread only.
#pragma once

#include <QDialog>

#include "controls/chart/chart_data.h"

class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;
class QTimer;

namespace orvane {

inline constexpr const wchar_t* kHorizontalScalingError = L"Incorrect values in horizontal scaling";
inline constexpr const wchar_t* kVerticalScalingError = L"Incorrect values in vertical scaling";

class RotationSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit RotationSettingsDialog(QWidget* parent = nullptr);

  RotationSettings values() const;
  void setCenter(double x, double y, double z);
  void setAngles(int x, int y, int z);
  // A flag of -1 is left as it is.
  void setScaling(int horAuto, int left, int right, int verAuto, int top, int bottom);
  void setValues(const RotationSettings& settings);
  // What Auto shows: the client area of the chart.
  void setScalingRange(int left, int right, int top, int bottom);

  // Runs the push timer's check now (tests; the timer calls it every second).
  void pushIfChanged();
  // The chart already shows the current values: the next tick has nothing to push.
  void markPushed();

  QDoubleSpinBox* centerField(int axis) const { return center_[axis]; }
  QSpinBox* angleField(int axis) const { return angle_[axis]; }
  QSpinBox* scalingField(int index) const { return scaling_[index]; }  // left, right, top, bottom
  QCheckBox* autoBox(bool horizontal) const { return horizontal ? horAuto_ : verAuto_; }

 signals:
  void settingsChanged(const orvane::RotationSettings& settings);

 public slots:
  void accept() override { hide(); }
  void reject() override { hide(); }

 private:
  void markChanged() { changed_ = true; }
  void commitScaling(bool horizontal);
  void updateScalingControls();

  QDoubleSpinBox* center_[3];
  QSpinBox* angle_[3];
  QSpinBox* scaling_[4];
  QCheckBox* horAuto_;
  QCheckBox* verAuto_;
  // The settings by index, as the fields are: centre and angle 0-2 (x, y, z), scaling 0-3
  // (left, right, top, bottom).
  static double& center(RotationSettings& s, int axis) {
    double* const fields[] = {&s.centerX, &s.centerY, &s.centerZ};
    return *fields[axis];
  }
  static std::int32_t& angle(RotationSettings& s, int axis) {
    std::int32_t* const fields[] = {&s.angleX, &s.angleY, &s.angleZ};
    return *fields[axis];
  }
  static std::int32_t& scaling(RotationSettings& s, int index) {
    std::int32_t* const fields[] = {&s.left, &s.right, &s.top, &s.bottom};
    return *fields[index];
  }

  RotationSettings values_;
  int range_[4] = {-32767, 32767, -32767, 32767};
  bool changed_ = false;
  RotationSettings pushed_;
  bool pushedOnce_ = false;
  QTimer* timer_;
};

}  // namespace orvane
