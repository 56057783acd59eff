/*
 * Makes and retires controls. The constructor refuses to run outside the GUI thread of a
 * QApplication. The destructor hides a surviving widget, detaches it and leaves its deletion to
 * the event loop. createControl activates an object, checks that it is a Control holding a widget,
 * and re-parents that widget into the container.
 */
#include "platform/ui/control.h"

#include <QApplication>
#include <QThread>

#include "platform/com/activation.h"
#include "platform/oleaut/com_error.h"

namespace orvane {

Control::Control() {
  const QCoreApplication* application = QCoreApplication::instance();
  if (!qobject_cast<const QApplication*>(application))
    throw ComError(E_FAIL, L"A control cannot be made: this program has no user interface.");
  if (QThread::currentThread() != application->thread())
    throw ComError(E_FAIL, L"A control cannot be made on this thread: windows belong to the user-interface thread.");
}

Control::~Control() {
  if (!widget_) return;
  // Later, not now: the last reference may go inside a handler of the widget's own signals.
  widget_->hide();
  widget_->setParent(nullptr);
  widget_->deleteLater();
}

QWidget& Control::requireWidget() const {
  if (!widget_) throw ComError(E_FAIL, L"The control's window is gone.");
  return *widget_;
}

Control* controlOf(Dispatch& object) noexcept { return dynamic_cast<Control*>(&object); }

ComPtr<Dispatch> createControl(std::wstring_view classIdOrProgId, QWidget* parent) {
  ComPtr<Dispatch> object = createInstance(classIdOrProgId);
  Control* control = object ? controlOf(*object) : nullptr;
  // A control whose constructor never adopted a widget counts as no control too, so every control
  // handed out has a widget at that moment.
  if (!control || !control->widget())
    throw ComError(E_FAIL, L"\"" + std::wstring(classIdOrProgId) + L"\" is not a control.");
  control->widget()->setParent(parent);
  return object;
}

}  // namespace orvane
