// Control: an automation object that owns a widget, the unit every result pane and splitter
// pane of the console shows. Containers create controls by class id or ProgID (createControl),
// put their widgets into their layouts, and reach everything else through automation by name.
//
// A control class derives from ControlObject<T, Spec> (a DispatchObject with its member table,
// dispatch_object.h, that is also a Control) and hands its widget over once, from its
// constructor, with adoptWidget.
//
// Ownership: the control owns its widget. The widget is made without a parent and the
// container re-parents it; when the container is destroyed first, Qt deletes the widget with
// it and widget() answers nullptr from then on (members that need the widget then fail).
// Releasing the last reference to the control hides a widget still alive, takes it out of its
// container and deletes it when the event loop next runs (it may be inside one of the widget's
// own handlers).
//
// GUI thread only: made elsewhere, a control refuses to be made.
#pragma once

#include <QPointer>
#include <QWidget>
#include <string_view>

#include "platform/com/dispatch_object.h"

namespace orvane {

class Control {
 public:
  // Refuses (ComError E_FAIL, before the control makes its widget) in a program without a
  // user interface (no QApplication) and on any thread but the user-interface thread, where
  // making a widget would end the process.
  Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control();

  // The control's widget; nullptr once its container destroyed it.
  QWidget* widget() const noexcept { return widget_.data(); }
  // The widget, or ComError E_FAIL ("The control's window is gone") when it was destroyed.
  QWidget& requireWidget() const;

 protected:
  void adoptWidget(QWidget* widget) noexcept { widget_ = widget; }

 private:
  QPointer<QWidget> widget_;
};

template <class T, class Spec = T>
class ControlObject : public DispatchObject<T, Spec>, public Control {};

// The Control of an automation object, nullptr when the object is no control.
Control* controlOf(Dispatch& object) noexcept;

// Creates the control that classIdOrProgId names ("{clsid}" text or a ProgID, activation.h) and
// puts its widget into parent (not shown yet: the container lays it out). Throws the activation's
// ComError, and ComError E_FAIL naming the class when the object made is no control.
ComPtr<Dispatch> createControl(std::wstring_view classIdOrProgId, QWidget* parent);

}  // namespace orvane
