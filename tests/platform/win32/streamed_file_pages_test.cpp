// A file written as a stream keeps only its last written pages cached; what it held before and
// what it holds stay as they were.
#include "platform/win32/streamed_file_pages.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Pages of [from, to) in the system's page cache.
std::size_t cachedPages(int fd, std::size_t from, std::size_t to) {
  const long page = ::sysconf(_SC_PAGESIZE);
  void* map = ::mmap(nullptr, to, PROT_READ, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) return 0;
  std::vector<unsigned char> resident((to + static_cast<std::size_t>(page) - 1) / static_cast<std::size_t>(page));
  std::size_t count = 0;
  if (::mincore(map, to, resident.data()) == 0)
    for (std::size_t p = from / static_cast<std::size_t>(page); p < resident.size(); ++p) count += resident[p] & 1;
  ::munmap(map, to);
  return count;
}

void writeMiB(int fd, std::size_t count, char fill) {
  const std::string block(kMiB, fill);
  for (std::size_t k = 0; k < count; ++k) ASSERT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(kMiB));
}

TEST(StreamedFilePages, OnlyTheLastWrittenPagesStayCachedAndTheContentIsKept) {
  const testing::ScratchFolder folder;
  struct statfs where{};
  ASSERT_EQ(::statfs(folder.path().c_str(), &where), 0);
  if (where.f_type == TMPFS_MAGIC) GTEST_SKIP() << "a memory file system keeps every page";
  const std::string path = (folder.path() / "day.mdb").string();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  writeMiB(fd, 8, 'a');  // there before: left cached
  ASSERT_EQ(::fdatasync(fd), 0);
  const long page = ::sysconf(_SC_PAGESIZE);
  const std::size_t pagesPerMiB = kMiB / static_cast<std::size_t>(page);
  ASSERT_EQ(cachedPages(fd, 0, 8 * kMiB), 8 * pagesPerMiB);

  StreamedFilePages pages(folder.wide("day.mdb"));
  constexpr std::size_t kWritten = 96;
  for (std::size_t k = 0; k < kWritten; k += 8) {
    writeMiB(fd, 8, 'b');
    pages.settle();
  }
  // Written out by now, as it would be a few commits later.
  ASSERT_EQ(::fdatasync(fd), 0);
  pages.settle();
  writeMiB(fd, 1, 'c');
  pages.settle();

  const std::size_t end = (8 + kWritten + 1) * kMiB;
  const std::size_t keptFrom = end - static_cast<std::size_t>(StreamedFilePages::kKeptBytes);
  EXPECT_EQ(cachedPages(fd, 0, 8 * kMiB), 8 * pagesPerMiB) << "what the file held before";
  EXPECT_LT(cachedPages(fd, 8 * kMiB, keptFrom), (keptFrom - 8 * kMiB) / static_cast<std::size_t>(page) / 10)
      << "written more than the kept bytes before the end";
  EXPECT_GT(cachedPages(fd, keptFrom, end), (end - keptFrom) / static_cast<std::size_t>(page) / 2);

  // The content is the file's: a released page is read back from the disk.
  char at[3] = {};
  ASSERT_EQ(::pread(fd, &at[0], 1, 4 * kMiB), 1);
  ASSERT_EQ(::pread(fd, &at[1], 1, 20 * kMiB), 1);
  ASSERT_EQ(::pread(fd, &at[2], 1, static_cast<off_t>(end - 1)), 1);
  EXPECT_EQ(std::string(at, 3), "abc");
  ::close(fd);
}

TEST(StreamedFilePages, AFileThatCannotBeOpenedIsLeftToTheSystem) {
  const testing::ScratchFolder folder;
  StreamedFilePages missing(folder.wide("gone.mdb"));
  missing.settle();  // nothing to release, nothing thrown
  ASSERT_EQ(::mkfifo((folder.path() / "pipe").c_str(), 0600), 0);
  StreamedFilePages pipe(folder.wide("pipe"));  // refused at once, not waited on
  pipe.settle();
}

}  // namespace
}  // namespace orvane
