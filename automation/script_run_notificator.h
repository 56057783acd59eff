// ScriptRunNotificator: what the long loops of an analyser ask, so that both its own stop flag
// and the stop of the script run that drives it (a stop request or a spent time budget) end
// them. The interpreter cannot interrupt a loop of ours, so the loop must ask.
//
// The run is asked through the script object the analyser was handed (its callback): that
// answers across a loaded module's boundary, where the host's own state cannot be seen.
//
// Thread rules: made and asked on the thread of the call; the flags it reads are atomic.
#pragma once

#include "analysis/base/notificator.h"
#include "platform/com/dispatch.h"

namespace orvane {

class ScriptRunNotificator final : public INotificator {
 public:
  // own and scriptObject may be null; when not, they are borrowed and must outlive this object.
  ScriptRunNotificator(const INotificator* own, const Dispatch* scriptObject) noexcept
      : own_(own), scriptObject_(scriptObject) {}
  bool isAborted() const override {
    return orvane::isAborted(own_) || (scriptObject_ != nullptr && scriptObject_->runStopRequested());
  }

 private:
  const INotificator* own_;
  const Dispatch* scriptObject_;
};

}  // namespace orvane
