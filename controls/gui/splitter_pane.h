// SplitterPane: one pane of a RichSplitter: an optional title line, the hosted control and an
// optional button bar under it.
//
// With M the height of a menu line, W and H the pane's size: the title takes the top line
// (0, 0, W, M) when present, and as many more lines of its font as it needs when it holds line
// breaks or is wider than the pane (it wraps at words); the bar the bottom two lines
// (0, H - 2M, W, 2M) when present; the control the rest. The title is present when its text is not empty; the bar when a flag is
// set. The control is created by class id (createControl) and owned by the pane until replaced.
// GUI thread only.
#pragma once

#include <QWidget>
#include <string>

#include "controls/gui/pane_button_bar.h"
#include "platform/com/dispatch.h"

class QLabel;

namespace orvane {

class SplitterPane final : public QWidget {
  Q_OBJECT

 public:
  explicit SplitterPane(QWidget* parent = nullptr);
  ~SplitterPane() override;

  const std::wstring& titleText() const noexcept { return title_; }
  void setTitleText(const std::wstring& text);

  PaneButtonBar& buttonBar() const noexcept { return *bar_; }
  // Sets a flag of the bar, laying the pane out again when the bar appeared or went.
  void setFlag(PaneFlag which, std::int32_t value);

  // Replaces the hosted control with the one classIdOrProgId names. On failure the pane has no
  // control and ComError E_FAIL is thrown with the reason.
  void setControl(const std::wstring& classIdOrProgId);
  const std::wstring& controlClass() const noexcept { return controlClass_; }
  // The hosted control; ComError E_FAIL when the pane has none.
  ComPtr<Dispatch> control() const;

  QLabel* titleLabel() const noexcept { return titleLabel_; }
  QWidget* controlArea() const noexcept { return host_; }
  // The height of one line of the layout (a menu line).
  int lineHeight() const;

 signals:
  void buttonPressed(int id);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layOut();
  void dropControl();
  // The title's height at width w: one line of the layout, and the further lines of the title.
  int titleHeight(int w) const;

  std::wstring title_;
  std::wstring controlClass_;
  QLabel* titleLabel_;
  QWidget* host_;
  PaneButtonBar* bar_;
  ComPtr<Dispatch> control_;
};

}  // namespace orvane
