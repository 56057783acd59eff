// ScriptRunNotificator: what the long loops of an analyser ask, so that both its own stop flag
// and the stop of the script run that drives it (a stop request or a spent time budget) end
// them. The interpreter cannot interrupt a loop of ours, so the loop must ask.
//
// Thread rules: made and asked on the thread of the call; the flags it reads are atomic.
#pragma once

#include "analysis/base/notificator.h"
#include "platform/script/script_engine.h"

namespace orvane {

class ScriptRunNotificator final : public INotificator {
 public:
  // own may be null; when not, it is borrowed and must outlive this object.
  explicit ScriptRunNotificator(const INotificator* own = nullptr) noexcept : own_(own) {}
  bool isAborted() const override { return orvane::isAborted(own_) || scriptRunStopRequested(); }

 private:
  const INotificator* own_;
};

}  // namespace orvane
