// HandlerCallScope: marks an analyser busy while it runs a call that may reach a script's
// handler, so that the handler cannot pull the analyser's state (its engine, its callback) from
// under the call it is answering. The analyser refuses those changes while the flag is set.
// Not thread-safe (the analyser's thread).
#pragma once

namespace orvane {

class HandlerCallScope {
 public:
  explicit HandlerCallScope(bool& flag) noexcept : flag_(flag) { flag_ = true; }
  ~HandlerCallScope() { flag_ = false; }
  HandlerCallScope(const HandlerCallScope&) = delete;
  HandlerCallScope& operator=(const HandlerCallScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace orvane
