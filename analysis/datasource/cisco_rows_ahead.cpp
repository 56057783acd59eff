#include "analysis/datasource/cisco_rows_ahead.h"

#include <algorithm>
#include <utility>

#include "platform/win32/data_file_read.h"
#include "platform/win32/interruption.h"

namespace orvane {

namespace {

// Each side wakes the other for a stretch of rows, not for every row: on a machine whose kernel
// is itself a guest, a wake-up costs the woken thread tens of microseconds. The handing thread
// tells a reading thread that waits for room once for this many positions it lets go of, and
// asks to be woken, when it has run out of rows, once this many more are read.
constexpr unsigned kHeldRingShift = 6;
constexpr std::uint64_t kRowsAWake = 64;

}  // namespace

CiscoRowsAhead::CiscoRowsAhead(std::size_t places, std::function<bool(CiscoConnectionRow&)> read)
    : ring_(places), read_(std::move(read)), thread_([this] { readAhead(); }) {}

// Nobody can take the row read once the ring is gone.
CiscoRowsAhead::~CiscoRowsAhead() { abandon(); }

void CiscoRowsAhead::stop() noexcept { end(interruptionRequested()); }

void CiscoRowsAhead::abandon() noexcept { end(true); }

void CiscoRowsAhead::end(bool giveUpRead) noexcept {
  if (!thread_.joinable()) return;
  if (giveUpRead) interrupted_.store(true);
  stopping_.store(true);
  freed_.ringAll();
  thread_.join();
}

void CiscoRowsAhead::readAhead() {
  const InterruptionScope handingThreadsEnd(
      [](const void* flag) noexcept { return static_cast<const std::atomic<bool>*>(flag)->load(); }, &interrupted_);
  std::uint64_t position = 0;
  while (waitToRead(position)) {
    Place& place = ring_[position % ring_.size()];
    place.failure = nullptr;
    bool ended = true;
    try {
      if (read_(readRow_)) {
        readRow_.copyKeepingTexts(place.row, place.bytes, place.wide);
        place.step = Step::Row;
        ended = false;
      } else {
        place.step = Step::End;
      }
    } catch (...) {
      place.failure = std::current_exception();
    }
    written_.store(position + 1);
    // After the end or a failure the reader is left to the handing thread, as after a pause.
    if (ended) {
      state_.store(kParked);
      wrote_.ring();
    } else if (position + 1 == wanted_.load()) {
      wrote_.ring();
    }
  }
}

bool CiscoRowsAhead::waitToRead(std::uint64_t& position) {
  for (;;) {
    const std::uint32_t seen = freed_.seen();
    if (stopping_.load()) return false;
    int state = state_.load();
    if (state == kPauseWanted && state_.compare_exchange_strong(state, kParked)) {
      wrote_.ringAll();
      continue;
    }
    if (state == kRunning) {
      // Read again after a pause: the handing thread may have put the row it stands on first.
      position = written_.load();
      if (position < held_.load(std::memory_order_acquire) + ring_.size()) return true;
      // Out of room before the row the handing thread asked to be woken at: a ring smaller than
      // kRowsAWake rows ahead of it would leave both asleep.
      wrote_.ring();
    }
    freed_.waitWhile(seen);
  }
}

const CiscoConnectionRow* CiscoRowsAhead::resume(const CiscoConnectionRow& standing) {
  int state = state_.load();
  if (state == kRunning || (state == kPauseWanted && state_.compare_exchange_strong(state, kRunning))) return nullptr;
  interrupted_.store(false);
  // Parked: the reader and the places are this thread's until the state changes.
  const CiscoConnectionRow* stood = nullptr;
  if (!standing_ && next_ == written_.load()) {
    Place& place = ring_[next_ % ring_.size()];
    standing.copyKeepingTexts(place.row, place.bytes, place.wide);
    place.step = Step::Row;
    place.failure = nullptr;
    written_.store(next_ + 1);
    ++next_;
    standing_ = true;
    stood = &place.row;
    hold();
  }
  state_.store(kRunning);
  freed_.ringAll();
  return stood;
}

void CiscoRowsAhead::pause() {
  int state = kRunning;
  state_.compare_exchange_strong(state, kPauseWanted);
  // A reading thread that waits for room parks at once.
  freed_.ringAll();
}

CiscoRowsAhead::Step CiscoRowsAhead::next(const CiscoConnectionRow*& row) {
  while (next_ == written_.load()) {
    wanted_.store(next_ + kRowsAWake);
    const std::uint32_t seen = wrote_.seen();
    if (next_ < written_.load()) break;
    if (state_.load() == kParked && next_ == written_.load()) {
      standing_ = false;
      hold();
      return Step::Drained;
    }
    // Rows kept for others hold the ring from the oldest of them on, and only keeping another
    // row lets go of it, which takes a row first: with no room left for the reading thread, the
    // rest is read by this one, after the reading thread parks.
    if (written_.load() >= heldNow_ + ring_.size()) pause();
    // The reading thread may wait for room that was made without telling it.
    heldRung_ = heldNow_;
    freed_.ring();
    // Without a scope nothing can ask for the end, and nothing needs to be asked.
    if (currentInterruptionScope() == nullptr) {
      wrote_.waitWhile(seen);
    } else {
      wrote_.waitWhileFor(seen, kInterruptionSlice);
      if (!interrupted_.load() && interruptionRequested()) interrupted_.store(true);
    }
  }
  Place& place = ring_[next_ % ring_.size()];
  ++next_;
  standing_ = place.failure == nullptr && place.step == Step::Row;
  if (place.failure) {
    std::exception_ptr failure = std::move(place.failure);
    place.failure = nullptr;
    hold();
    std::rethrow_exception(failure);
  }
  hold();
  if (!standing_) return Step::End;
  row = &place.row;
  return Step::Row;
}

void CiscoRowsAhead::keepFrom(std::uint64_t position) {
  keptFrom_ = position;
  hold();
}

void CiscoRowsAhead::hold() {
  const std::uint64_t held = std::min(standing_ ? next_ - 1 : next_, keptFrom_);
  // Only the reading thread reads it, to see whether it may write; it waits on freed_ rung below,
  // so a store it sees late costs it a wait, never a row.
  if (held == heldNow_) return;
  heldNow_ = held;
  held_.store(held, std::memory_order_release);
  if ((held >> kHeldRingShift) != (heldRung_ >> kHeldRingShift)) {
    heldRung_ = held;
    freed_.ring();
  }
}

}  // namespace orvane
