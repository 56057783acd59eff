// SplitterPaneDecorator: one pane's title and buttons for automation (SplitterPaneDecoratorSpec):
// titleText shows a title line when not empty; buttonTrainNow, buttonClassifyNow and
// buttonCheckAll set the bar's flags (the first set of the three picks the button shown);
// buttonApply and buttonRevert read their flags and ignore puts. A decorator refers to its
// pane without owning it; once the pane is gone every member fails with ComError E_FAIL.
// Only the splitter creates decorators (no class factory). GUI thread only.
#pragma once

#include <QPointer>

#include "controls/gui/splitter_pane.h"
#include "idl/orvane_gui.h"
#include "platform/com/dispatch_object.h"

namespace orvane {

class SplitterPaneDecorator final
    : public DispatchObject<SplitterPaneDecorator, SplitterPaneDecoratorSpec> {
 public:
  explicit SplitterPaneDecorator(SplitterPane* pane) : pane_(pane) {}

  std::wstring titleText() const { return pane().titleText(); }
  void setTitleText(std::wstring text) { pane().setTitleText(text); }
  std::int32_t buttonApply() const { return pane().buttonBar().flag(PaneFlag::Apply); }
  void setButtonApply(std::int32_t) { pane(); }
  std::int32_t buttonRevert() const { return pane().buttonBar().flag(PaneFlag::Revert); }
  void setButtonRevert(std::int32_t) { pane(); }
  std::int32_t buttonTrainNow() const { return pane().buttonBar().flag(PaneFlag::TrainNow); }
  void setButtonTrainNow(std::int32_t v) { pane().setFlag(PaneFlag::TrainNow, v); }
  std::int32_t buttonClassifyNow() const { return pane().buttonBar().flag(PaneFlag::ClassifyNow); }
  void setButtonClassifyNow(std::int32_t v) { pane().setFlag(PaneFlag::ClassifyNow, v); }
  std::int32_t buttonCheckAll() const { return pane().buttonBar().flag(PaneFlag::CheckAll); }
  void setButtonCheckAll(std::int32_t v) { pane().setFlag(PaneFlag::CheckAll, v); }

 private:
  SplitterPane& pane() const {
    if (!pane_) throw ComError(E_FAIL, L"The splitter pane is gone.");
    return *pane_;
  }

  QPointer<SplitterPane> pane_;
};

}  // namespace orvane
