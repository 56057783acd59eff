/*
 * Provides a two-pane control: a Frame widget holds a vertical QSplitter with two SplitterPanes
 * and becomes the control's widget. Every accessor reaches the panes through frame(). The height
 * ratio is stored on the frame and applied only in its resizeEvent, through upperHeight. Button
 * presses in either pane are forwarded to buttonPressed, which calls onButtonClicked on the
 * callbacks object.
 */
#include "controls/gui/rich_splitter.h"

#include <QResizeEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include "controls/gui/splitter_pane_decorator.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {

// The splitter's widget: the split is recomputed from the ratio at every resize, and only then,
// so a ratio put waits for the next one.
class RichSplitter::Frame final : public QWidget {
 public:
  Frame() : splitter_(new QSplitter(Qt::Vertical, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
    // The panes are added upper first: index 0 is the upper pane and index 1 the lower, which
    // pane(bool) relies on.
    splitter_->setChildrenCollapsible(true);
    splitter_->addWidget(new SplitterPane());
    splitter_->addWidget(new SplitterPane());
  }

  // The default ratio of 1 splits the height in half, less the handle.
  std::int32_t ratio = 1;

  QSplitter& splitter() const { return *splitter_; }
  SplitterPane& pane(bool upper) const {
    return *static_cast<SplitterPane*>(splitter_->widget(upper ? 0 : 1));
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const int h = event->size().height();
    const int handle = splitter_->handleWidth();
    const int upper = upperHeight(h, ratio, handle);
    // For h = 400, ratio 1 and handle 5: upper = 195, lower = 400 − 195 − 5 = 200.
    splitter_->setSizes({upper, std::max(0, h - upper - handle)});
  }

 private:
  QSplitter* splitter_;
};

RichSplitter::RichSplitter() {
  auto* frame = new Frame();
  frame->setAccessibleName(QStringLiteral("Split view"));
  adoptWidget(frame);
  // The frame is the connection's context, so the connections go with it; the destructor removes
  // them earlier, because the lambda captures this.
  for (const bool upper : {true, false}) {
    QObject::connect(&frame->pane(upper), &SplitterPane::buttonPressed, frame,
                     [this, upper](int id) { buttonPressed(id, upper); });
  }
}

RichSplitter::~RichSplitter() {
  // The widget may outlive this object for a moment (control.h): it must not call back.
  if (QWidget* frame = widget())
    for (const bool upper : {true, false})
      QObject::disconnect(&static_cast<Frame*>(frame)->pane(upper), &SplitterPane::buttonPressed,
                          frame, nullptr);
}

RichSplitter::Frame& RichSplitter::frame() const { return static_cast<Frame&>(requireWidget()); }

std::int32_t RichSplitter::rowsHeightRatio() const { return frame().ratio; }
void RichSplitter::setRowsHeightRatio(std::int32_t ratio) { frame().ratio = ratio; }

// For r = 3, h = 400, handle 5: 400·3/4 − 5 = 295. When the handle exceeds the share, the upper
// pane takes the whole height and resizeEvent gives the lower 0. For r = −3: 400/4 − 5 = 95; r = 0
// gives h minus the handle.
int RichSplitter::upperHeight(int h, std::int32_t ratio, int handle) {
  // 64-bit: h * r overflows 32 bits for large ratios.
  const std::int64_t height = h;
  const std::int64_t r = ratio;
  std::int64_t upper;
  if (r > 0) {
    upper = height * r / (r + 1) - handle;
    if (upper < 0) upper = height;
  } else {
    upper = std::max<std::int64_t>(0, height / (1 - r) - handle);
  }
  return static_cast<int>(upper);
}

SplitterPane& RichSplitter::pane(bool upper) const {
  return frame().pane(upper);
}

QSplitter& RichSplitter::splitter() const { return frame().splitter(); }

std::wstring RichSplitter::upperPaneClsid() const { return pane(true).controlClass(); }
std::wstring RichSplitter::lowerPaneClsid() const { return pane(false).controlClass(); }
void RichSplitter::setUpperPaneClsid(std::wstring classId) { pane(true).setControl(classId); }
void RichSplitter::setLowerPaneClsid(std::wstring classId) { pane(false).setControl(classId); }
ComPtr<Dispatch> RichSplitter::upperControl() const { return pane(true).control(); }
ComPtr<Dispatch> RichSplitter::lowerControl() const { return pane(false).control(); }

// Each read builds a new decorator over the same pane.
ComPtr<Dispatch> RichSplitter::upperDecorator() const {
  return makeCom<SplitterPaneDecorator>(&pane(true));
}

ComPtr<Dispatch> RichSplitter::lowerDecorator() const {
  return makeCom<SplitterPaneDecorator>(&pane(false));
}

// The member is looked up before either field changes, so a failing lookup leaves the previous
// object and member in place. A null object clears both.
void RichSplitter::setCallbacks(ComPtr<Dispatch> callbacks) {
  NamedMember member;
  if (callbacks) member = NamedMember(callbacks, L"onButtonClicked");
  onButtonClicked_ = std::move(member);
  callbacks_ = std::move(callbacks);
}

void RichSplitter::buttonPressed(int id, bool upper) {
  if (!callbacks_) return;
  // Keeps this splitter alive while the call-back runs: it may release the last reference.
  const ComPtr<Dispatch> self(this);
  try {
    onButtonClicked_.call({Variant(std::int32_t{id}), Variant::fromBool(upper)});
  } catch (...) {
    // The error is shown here rather than passed back into the Qt signal that delivered the press.
    reportError(widget(), L"Operation failed", std::current_exception());
  }
}

}  // namespace orvane
