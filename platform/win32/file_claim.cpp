#include "platform/win32/file_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "platform/oleaut/utf8.h"
#include "platform/win32/last_error.h"

namespace orvane {
namespace {

// However often the path is taken from under a claimer, it is only by holders ending their
// work: a few rounds are always enough, and a bound keeps a faulty peer from holding us here.
constexpr int kClaimRounds = 100;

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

FileClaim FileClaim::existing(const std::wstring& path) { return take(path); }

FileClaim FileClaim::existingOrNew(const std::wstring& path) {
  const std::string file = toUtf8(path);
  for (int round = 0; round < kClaimRounds; ++round) {
    // Made held, so another claimer never takes it for a cut run's.
    if (std::optional<HeldFile> made = makeHeldFile(file, 0644, "Cannot make '" + file + "'"))
      return FileClaim(State::Claimed, std::move(*made));
    // A file is there already: a cut run's, or a live one's (or one being made).
    FileClaim found = take(path);
    if (found.state() != State::Missing) return found;
  }
  throwSystemError(EBUSY, "Cannot claim '" + file + "'");
}

FileClaim FileClaim::take(const std::wstring& path) {
  const std::string file = toUtf8(path);
  for (int round = 0; round < kClaimRounds; ++round) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
      if (errno != ENOENT) throwSystemError(errno, "Cannot open '" + file + "'");
      // Its maker may have announced it and not made it yet.
      return FileClaim(isBeingMade(path) ? State::Live : State::Missing, -1);
    }
    const int locked = lockRetrying(fd, LOCK_EX | LOCK_NB);
    if (locked != 0 && errno != EWOULDBLOCK) {
      const int error = errno;
      ::close(fd);
      throwSystemError(error, "Cannot lock '" + file + "'");
    }
    // The holder before us may have removed or renamed it between our opening and our lock (or
    // our finding it held): it is then no longer the file at the path, which is looked at again.
    struct stat opened{}, named{};
    if (::fstat(fd, &opened) != 0) {
      const int error = errno;
      ::close(fd);
      throwSystemError(error, "Cannot read the state of '" + file + "'");
    }
    const bool stillNamed = ::stat(file.c_str(), &named) == 0;
    const int error = stillNamed ? 0 : errno;
    if (stillNamed && sameFile(opened, named)) {
      // Free, it is still its maker's while the maker's owner lock announces it.
      if (locked == 0 && !isBeingMade(path)) return FileClaim(State::Claimed, fd);
      ::close(fd);
      return FileClaim(State::Live, -1);
    }
    ::close(fd);
    if (error != 0 && error != ENOENT) throwSystemError(error, "Cannot read the state of '" + file + "'");
    if (error == ENOENT) return FileClaim(State::Missing, -1);
  }
  throwSystemError(EBUSY, "Cannot claim '" + file + "'");
}

FileClaim::FileClaim(FileClaim&& other) noexcept
    : state_(std::exchange(other.state_, State::Missing)), file_(std::move(other.file_)) {}

FileClaim& FileClaim::operator=(FileClaim&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::exchange(other.state_, State::Missing);
    file_ = std::move(other.file_);
  }
  return *this;
}

FileClaim::~FileClaim() { release(); }

void FileClaim::release() noexcept {
  file_.release();
  if (state_ == State::Claimed) state_ = State::Missing;
}

}  // namespace orvane
