// Control: an automation object that owns a widget, the unit every result pane and splitter
// pane of the console shows. Containers create controls by class id (createControl), put
// them into their layouts through widget(), and reach everything else through automation.
//
// Ownership: the control owns its widget. The widget is made without a parent and the
// container re-parents it; when the container is destroyed first, Qt deletes the widget with
// it and widget() answers nullptr from then on (members that need the widget then fail).
// Releasing the last reference to the control deletes a widget still alive.
//
// GUI thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <string>

#include "platform/oleaut/variant.h"

namespace orvane {

class Control : public Unknown {
 public:
  ~Control() override { delete widget_.data(); }

  // The control's widget; nullptr once its container destroyed it.
  QWidget* widget() const noexcept { return widget_.data(); }

 protected:
  // Subclasses hand over the widget they draw in, once, from their constructor.
  void adoptWidget(QWidget* widget) noexcept { widget_ = widget; }

 private:
  QPointer<QWidget> widget_;
};

}  // namespace orvane
