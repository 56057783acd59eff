// The module's placeholder controls, XTabber and ProgressTracker, and the property pages of its
// controls. None has members; nothing in the system creates them, but containers may (they are
// registered like the other classes). A placeholder draws its bounds white with an ellipse
// inscribed; a property page is a "General" page with one line of text. GUI thread only.
#pragma once

#include <string>

#include "idl/orvane_gui.h"
#include "platform/ui/control.h"

namespace orvane {

class XTabber final : public ControlObject<XTabber, XTabberSpec> {
 public:
  XTabber();
};

class ProgressTracker final : public ControlObject<ProgressTracker, ProgressTrackerSpec> {
 public:
  ProgressTracker();
};

class GeneralPropertyPage final : public ControlObject<GeneralPropertyPage, PropertyPageSpec> {
 public:
  // text: the page's one line, the type name of the control it belongs to.
  explicit GeneralPropertyPage(const std::wstring& text);
};

}  // namespace orvane
