// StreamedFilePages: a file written front to back, gigabytes of it (a busy day's results), keeps
// in the system's page cache only what was written last.
//
// Left alone, every page written stays cached until memory runs short: one day's results push
// out whatever the machine's other work had cached, and every page written takes memory the
// system has not used before, which on a virtual machine costs several times the copy itself
// (6 GB written into fresh page cache took 3.5 times as long as into pages freed a moment
// before). The writer calls settle() after each commit: what was written since the last call
// starts going to the disk (without waiting for it), and what lies more than kKeptBytes before
// the end of the file, on the disk by then, leaves the cache, so later writes reuse its pages.
// A page still on its way to the disk when its turn came stays cached then, so each stretch is
// let go of twice: when it falls kKeptBytes behind the end, and again one stretch later.
//
// Neither changes the file or waits for the disk: a page not yet written out stays cached
// (the system drops clean pages only), a page written again is cached again like any other,
// and a reader of a dropped page reads it from the disk.
//
// It holds a descriptor of the file's own, and closing a descriptor of a file drops every
// POSIX lock the process holds on that file (SQLite's among them): use it only on a file no
// other part of the process holds locks on when it is destroyed.
//
// Thread rule: one thread at a time.
#pragma once

#include <sys/types.h>

#include <string>

namespace orvane {

class StreamedFilePages {
 public:
  static constexpr off_t kKeptBytes = off_t{64} << 20;

  // A descriptor of the file's own (read-only); without one (the file cannot be opened) settle()
  // does nothing. Only what is written from now on is let go of: what the file held is left
  // cached for whoever reads it.
  explicit StreamedFilePages(const std::wstring& path) noexcept;
  ~StreamedFilePages();
  StreamedFilePages(const StreamedFilePages&) = delete;
  StreamedFilePages& operator=(const StreamedFilePages&) = delete;

  void settle() noexcept;

 private:
  int fd_ = -1;
  off_t sent_ = 0;      // write-back was started up to here
  off_t start_ = 0;     // what the file held before this object: never let go of
  off_t released_ = 0;  // what this object wrote before here was let go of at least once
};

}  // namespace orvane
