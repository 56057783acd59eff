// FirstRowOnDemand: the first row of a source that cannot read it while it is constructed
// (log sources read through members of the classes built on them, which do not exist yet).
// Such a source still stands on its first row from construction on, as every source does: the
// row is read the first time anybody looks — atEof(), a value, moveNext — const members
// included, and never twice.
//
// Thread rules: as the source's (one thread at a time).
#pragma once

#include <functional>
#include <utility>

namespace orvane {

class FirstRowOnDemand {
 public:
  // read: reads the first row into the source; called at most once, from ensure().
  explicit FirstRowOnDemand(std::function<void()> read) : read_(std::move(read)) {}
  FirstRowOnDemand(const FirstRowOnDemand&) = delete;
  FirstRowOnDemand& operator=(const FirstRowOnDemand&) = delete;

  // Reads the first row unless that was done or made needless. A read that throws counts as
  // done: the error reaches the caller once and the source stays where the read left it.
  void ensure() const {
    if (settled_) return;
    settled_ = true;
    read_();
  }
  // The position no longer depends on the first read (a move to the first row, close()).
  void settle() noexcept { settled_ = true; }

 private:
  std::function<void()> read_;
  mutable bool settled_ = false;
};

}  // namespace orvane
