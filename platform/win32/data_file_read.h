// The one read of the files that data names (logs, CSV tables, value lists, Schema.ini, family
// and cluster documents, settings): every byte of them is read through readDataFileAt, so that
// no read of such a file can hold a run past its Stop, whatever the file is.
//
// A data file is opened as a regular file without waiting on it (file_ops.h), and its descriptor
// stays non-blocking. What that leaves:
// - A file that passes as regular but gives its data as it comes (/proc/kmsg, a tracing pipe)
//   answers a read with "no data yet": that is refused at once, as a pipe or a device is, rather
//   than waited for.
// - A read that does not return at all (a network or user-space file system that stopped
//   answering) cannot be cut. On a thread with an interruption scope (interruption.h: a run's
//   worker, a script's call) a read that cannot be answered from memory at once is made on a
//   helper thread of the calling thread, which waits in slices of kInterruptionSlice and asks the
//   scope after each: when it asks the work to end, the read is abandoned (the helper is left to
//   end once the system answers it, with a descriptor of its own and a buffer of its own, so
//   nothing the caller frees is touched) and the caller gets ComError E_ABORT. At most
//   kMostAbandonedReads abandoned reads are left waiting in the process; beyond them a read that
//   needs the helper is refused. Without a scope nothing can ask for the end, and the read is
//   made on the calling thread.
//
// The open of a data file (openDataFile) goes the same way: on a share that stopped answering the
// open itself waits (the name is looked up and the file opened by the server), and there is no
// asking the system for an open that does not wait. So on a thread with a scope every open is
// made on the helper and given up at the interruption like a read (the helper closes what the
// open gives when it returns at last); it counts among the abandoned reads. Other calls on what
// data names that wait as an open does (a folder's status, its listing) go the same way
// (callStoppably).
//
// The helper of a thread is made at its first call that needs one and ends with the thread.
// Thread-safe: each thread reads through its own helper.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace orvane {

// How long a read that does not return may keep the caller before the interruption is asked again.
inline constexpr std::chrono::milliseconds kInterruptionSlice{100};
// Abandoned reads still waiting for the system before further reads that need a helper are refused.
inline constexpr int kMostAbandonedReads = 16;

// Reads up to size bytes of the data file fd at offset into buffer and returns how many it read:
// fewer than asked are no end, 0 is the end of the file. The interruption of the thread is asked
// only while a read waits, as described above: a read that does not wait is made whatever the
// scope says, so that a stopped run can still read what it needs to end well (the readers of
// data ask at each block themselves, text_lines.h). Failures throw std::runtime_error "Cannot read '<path>': <reason>" (the
// bare system text when path is empty); a file with no data yet "...: it is not a regular file:
// it gives its data as it comes, and would keep the reader waiting".
std::size_t readDataFileAt(int fd, std::uint64_t offset, char* buffer, std::size_t size, const std::wstring& path);

// The system call under every read of a data file. mayWait false asks for what can be had
// without waiting for the disk or the device (preadv2 RWF_NOWAIT): a call that cannot say so
// fails with EAGAIN or EOPNOTSUPP and the read is made again with mayWait true (on the helper,
// when there is a scope). It returns what pread returns, with errno set on failure.
using DataFileReadCall = ssize_t (*)(int fd, void* buffer, std::size_t size, std::uint64_t offset, bool mayWait);
// The system's own call.
ssize_t systemDataFileRead(int fd, void* buffer, std::size_t size, std::uint64_t offset, bool mayWait);
// Puts call in place of the system's (null: the system's again) for every read that starts
// afterwards, and returns the call it replaced. For tests: a call that counts the bytes read, or
// one whose read blocks as a file system that stopped answering would.
DataFileReadCall replaceDataFileReadCall(DataFileReadCall call) noexcept;

// What opening a data file gave: its descriptor and status, or fd -1 and the errno of the open or
// of the status.
struct DataFileOpening {
  int fd = -1;
  int error = 0;
  struct stat status {};
};

// Opens the file at path for reading as data files are opened (close-on-exec, non-blocking: no
// wait for a named pipe's writer, and no read of it waits; extraFlags, such as O_NOFOLLOW, are
// added) and takes its status (fstat); the caller closes the descriptor. A failure is returned, not thrown; on a thread with a scope the
// open is given up at the interruption as a read is, with ComError E_ABORT, and refused as a read
// is beyond kMostAbandonedReads (std::runtime_error "Cannot read '<path>': ...").
DataFileOpening openDataFile(const std::wstring& path, int extraFlags = 0);

// Runs call, a system call on what data names that may wait as an open does (the status of a
// folder, its listing), as opens are run: on the helper when the thread has a scope, given up at
// the interruption with ComError E_ABORT naming path and what was being done to it (`doing`:
// "listed"). What call throws is thrown. call must own, or share, everything it touches: an
// abandoned call ends on the helper after its caller has gone.
void callStoppably(const std::function<void()>& call, const std::wstring& path, const wchar_t* doing);

// The system call under every open of a data file, and its replacement for tests (null: the
// system's again), as for reads; it returns what open returns, with errno set on failure.
using DataFileOpenCall = int (*)(const char* path, int flags);
int systemDataFileOpen(const char* path, int flags);
DataFileOpenCall replaceDataFileOpenCall(DataFileOpenCall call) noexcept;

// Abandoned reads and opens whose system call has not returned yet.
int abandonedDataFileReads() noexcept;

}  // namespace orvane
