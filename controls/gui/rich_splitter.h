// RichSplitter: the two-pane result view. An upper and a lower SplitterPane, each hosting a
// control named by class id, with an optional title over it and an optional button bar under
// it. Members (idl/orvane_gui.h, RichSplitterSpec):
//
//   upperPaneCLSID, lowerPaneCLSID  get/put  put creates the pane's control from the text (a
//                                   "{clsid}" or a ProgID); a text that names no creatable
//                                   control fails with E_FAIL and leaves the pane empty; get
//                                   answers the text of the control the pane holds ("" before)
//   upperControl, lowerControl      get      the hosted control; E_FAIL when the pane has none
//   upperDecorator, lowerDecorator  get      a new SplitterPaneDecorator of the pane per read
//   callbacks                       get/put  the object told of button presses: it must have
//                                   onButtonClicked (DISP_E_UNKNOWNNAME otherwise, keeping the
//                                   previous object), called with (button id, true for the
//                                   upper pane)
//   rowsHeightRatio                 get/put  r: the upper pane gets h*r/(r+1) of the height h
//                                   for r > 0 and h/(1-r) for r <= 0, less the splitter handle;
//                                   a put takes effect at the next resize
//
// Errors raised by the callbacks object are shown through platform/ui. The splitter leaves the
// application's windows alone. GUI thread only.
#pragma once

#include <QPointer>

#include "controls/gui/splitter_pane.h"
#include "idl/orvane_gui.h"
#include "platform/com/call_by_name.h"
#include "platform/ui/control.h"

class QSplitter;

namespace orvane {

class RichSplitter final : public ControlObject<RichSplitter, RichSplitterSpec> {
 public:
  RichSplitter();

  std::wstring upperPaneClsid() const;
  void setUpperPaneClsid(std::wstring classId);
  std::wstring lowerPaneClsid() const;
  void setLowerPaneClsid(std::wstring classId);
  ComPtr<Dispatch> upperControl() const;
  ComPtr<Dispatch> lowerControl() const;
  ComPtr<Dispatch> upperDecorator() const;
  ComPtr<Dispatch> lowerDecorator() const;
  ComPtr<Dispatch> callbacks() const { return callbacks_; }
  void setCallbacks(ComPtr<Dispatch> callbacks);
  ~RichSplitter() override;

  std::int32_t rowsHeightRatio() const;
  void setRowsHeightRatio(std::int32_t ratio);

  // The pane; ComError E_FAIL once the container destroyed the splitter's widget.
  SplitterPane& pane(bool upper) const;
  QSplitter& splitter() const;

  // The upper pane's height for a splitter of height h and a handle of the given width.
  static int upperHeight(int h, std::int32_t ratio, int handle);

 private:
  class Frame;
  Frame& frame() const;
  void buttonPressed(int id, bool upper);

  ComPtr<Dispatch> callbacks_;
  NamedMember onButtonClicked_;
};

}  // namespace orvane
