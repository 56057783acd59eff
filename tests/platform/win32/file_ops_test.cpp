/*
 * Checks the file helpers that other code reads and writes through, with tests that touch the disk
 * working inside a ScratchFolder: existence, deletion, folder creation, renames that never
 * replace, listing, and reads of data files up to a byte cap. It also checks interruption scopes
 * that nest on a thread, the text of system errors, named and nameless temporary files placed by
 * TMPDIR, and saves that either replace a file whole or leave it untouched. Tests that change
 * TMPDIR, the file-size limit or the SIGXFSZ handler put the old setting back before they end,
 * because each of these is shared by the whole process.
 */
#include "platform/win32/file_ops.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/atomic_save.h"
#include "platform/win32/interruption.h"
#include "platform/win32/last_error.h"
#include "platform/win32/temp_file.h"
#include "platform/win32/text_lines.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using testing::ScratchFolder;

TEST(FileOps, ExistenceTellsFilesFromFolders) {
  ScratchFolder dir;
  dir.write("f.txt", "x");
  EXPECT_TRUE(fileExists(dir.wide("f.txt")));
  EXPECT_FALSE(directoryExists(dir.wide("f.txt")));
  EXPECT_TRUE(directoryExists(dir.wide()));
  EXPECT_FALSE(fileExists(dir.wide()));
  EXPECT_FALSE(fileExists(dir.wide("missing")));
  EXPECT_FALSE(directoryExists(dir.wide("missing")));
  // An empty path answers false rather than throwing.
  EXPECT_FALSE(fileExists(L""));
}

TEST(FileOps, DeleteReportsMissingAsFalseAndOtherFailuresAsErrors) {
  ScratchFolder dir;
  dir.write("f.txt", "x");
  EXPECT_TRUE(deleteFile(dir.wide("f.txt")));
  EXPECT_FALSE(fileExists(dir.wide("f.txt")));
  // A second delete finds nothing and answers false instead of throwing; only other failures, such
  // as a folder below, throw.
  EXPECT_FALSE(deleteFile(dir.wide("f.txt")));
  std::filesystem::create_directory(dir.path() / "sub");
  EXPECT_THROW(deleteFile(dir.wide("sub")), std::runtime_error);
}

TEST(FileOps, CreateDirectoryNeedsItsParentAndAcceptsAnExistingFolder) {
  ScratchFolder dir;
  EXPECT_TRUE(createDirectory(dir.wide("a")));
  // False here means the folder was already there, which is accepted; a plain file in the way
  // throws instead.
  EXPECT_FALSE(createDirectory(dir.wide("a")));
  dir.write("file", "x");
  EXPECT_THROW(createDirectory(dir.wide("file")), std::runtime_error);
  try {
    createDirectory(dir.wide("no/such/parent"));
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    // The message carries the system's own text for the missing parent, so a caller sees why the
    // folder could not be made.
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
  }
}

TEST(FileOps, RenameNeverReplacesAnExistingTarget) {
  ScratchFolder dir;
  dir.write("a", "A");
  dir.write("b", "B");
  // Failures come back as errno values, not exceptions: EEXIST leaves b holding B, and after a
  // moved to c the same source gives ENOENT.
  EXPECT_EQ(renameNoReplace(dir.wide("a"), dir.wide("b")), EEXIST);
  EXPECT_EQ(dir.read("b"), "B");
  EXPECT_EQ(renameNoReplace(dir.wide("a"), dir.wide("c")), 0);
  EXPECT_EQ(dir.read("c"), "A");
  EXPECT_EQ(renameNoReplace(dir.wide("a"), dir.wide("d")), ENOENT);
  std::filesystem::create_directory(dir.path() / "folder");
  EXPECT_EQ(renameNoReplace(dir.wide("folder"), dir.wide("renamed")), 0);
  EXPECT_TRUE(directoryExists(dir.wide("renamed")));
}

TEST(FileOps, ListFilesLeavesOutFolders) {
  ScratchFolder dir;
  dir.write("one.log", "");
  dir.write("two.txt", "");
  // A folder whose name looks like a log file must still be left out.
  std::filesystem::create_directory(dir.path() / "sub.log");
  auto names = listFiles(dir.wide());
  // The listing order is not fixed, so both sides are compared sorted.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"one.log", L"two.txt"}));
  EXPECT_THROW(listFiles(dir.wide("missing")), std::runtime_error);
}

TEST(FileOps, OpenForReadingNamesTheFileInItsError) {
  ScratchFolder dir;
  try {
    openFileForReading(dir.wide("missing.log"));
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("missing.log"), std::string::npos) << text;
    EXPECT_NE(text.find("No such file or directory"), std::string::npos) << text;
  }
}

TEST(FileOps, ReadWholeDataFileTellsMissingFromUnreadable) {
  ScratchFolder dir;
  // The bytes hold a NUL and 0xFF, so the read must be binary and not stop early; a cap of 5
  // equals the size, and a file exactly at the cap is accepted.
  const std::string bytes("a\0b\xFF\n", 5);
  dir.write("f.bin", bytes);
  EXPECT_EQ(readWholeDataFile(dir.wide("f.bin"), 5), bytes);
  // Missing gives nullopt, while anything that exists but cannot be read throws.
  EXPECT_EQ(readWholeDataFile(dir.wide("missing"), 5), std::nullopt);
  EXPECT_THROW(readWholeDataFile(dir.wide(), 5), std::runtime_error);  // a folder
}

// The files it reads may be named by data (a text folder's Schema.ini): a device or a named pipe
// planted there, or a link to one, is refused at once, never read or waited on (the pipe has no
// writer, and opening it as a file would block for good).
TEST(FileOps, ReadWholeDataFileRefusesPipesAndDevicesWithoutWaiting) {
  ScratchFolder dir;
  ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", dir.path() / "null-link");
  // The link is refused because its target is not a regular file, so following a link does not get
  // round the check.
  for (const std::wstring& path : {dir.wide("null-link"), dir.wide("pipe")}) {
    try {
      readWholeDataFile(path, 1 << 20);
      ADD_FAILURE() << toUtf8(path);
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
    }
  }
}

TEST(FileOps, ReadWholeDataFileRefusesPipesDevicesAndFilesOverTheCap) {
  ScratchFolder dir;
  dir.write("f.txt", "12345");
  EXPECT_EQ(readWholeDataFile(dir.wide("f.txt"), 5), "12345");
  ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
  // Each refused before a byte is read: the pipe has no writer and would block.
  for (const std::wstring& path : {dir.wide("pipe"), std::wstring(L"/dev/zero")}) {
    try {
      readWholeDataFile(path, 1 << 20);
      ADD_FAILURE() << toUtf8(path);
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
    }
  }
  // A folder fails with a system_error carrying its code, unlike the pipe and the device, which
  // fail on the file-type check.
  EXPECT_THROW(readWholeDataFile(dir.wide(), 1 << 20), std::system_error);  // a folder: EISDIR
  try {
    // Five bytes against a cap of 4 are refused, and the message names the cap.
    readWholeDataFile(dir.wide("f.txt"), 4);
    ADD_FAILURE() << "read past the cap";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("larger than 4 bytes"), std::string::npos) << e.what();
  }
}

TEST(Interruption, ScopesAnswerForThemselvesAndTheScopesAroundThem) {
  // The check receives the pointer the scope was given and reads it back as the flag.
  const InterruptionScope::Check answer = [](const void* flag) noexcept { return *static_cast<const bool*>(flag); };
  bool outerStop = false, innerStop = false;
  EXPECT_FALSE(interruptionRequested());
  {
    const InterruptionScope outer(answer, &outerStop);
    {
      const InterruptionScope inner(answer, &innerStop);
      EXPECT_EQ(currentInterruptionScope(), &inner);
      EXPECT_FALSE(interruptionRequested());
      // Only the outer flag is set, yet the inner scope answers true, so a request anywhere in the
      // enclosing chain counts.
      outerStop = true;
      EXPECT_TRUE(interruptionRequested());
      try {
        throwIfInterruptionRequested();
        ADD_FAILURE() << "not interrupted";
      } catch (const ComError& e) {
        // An interruption surfaces as a ComError with E_ABORT, the same error COM callers see.
        EXPECT_EQ(e.hr(), E_ABORT);
      }
      // A read of a data file's lines ends too.
      ScratchFolder dir;
      dir.write("f.txt", "x");
      const int fd = openRegularFileForReading(dir.wide("f.txt"));
      TextLines lines(fd, dir.wide("f.txt"));
      std::string_view line;
      // The file still has a line to give, yet next throws while the outer flag stays set.
      EXPECT_THROW(lines.next(line), ComError);
      ::close(fd);
    }
    // Leaving the inner scope makes the outer one current again, and leaving that leaves none.
    EXPECT_EQ(currentInterruptionScope(), &outer);
  }
  EXPECT_EQ(currentInterruptionScope(), nullptr);
  EXPECT_FALSE(interruptionRequested());
  EXPECT_NO_THROW(throwIfInterruptionRequested());
}

TEST(LastError, TextsForKnownUnknownAndMissingCodes) {
  EXPECT_EQ(systemErrorText(ENOENT), "No such file or directory");
  // Code 0 gets a fixed text rather than a system message, and an unknown code gets a text that
  // names its number.
  EXPECT_EQ(systemErrorText(0),
            "A Win32 API call returned bad result, but no additional error info was available.");
  EXPECT_EQ(systemErrorText(98765),
            "Unknown Error (98765) occured. No additional error info is available.");
}

TEST(LastError, AFailedCallThrowsASystemErrorWithItsCodeAndTheSameText) {
  const struct {
    int code;
    std::string what;
    std::string text;
  } cases[] = {
      {ENOENT, "Cannot read 'a'", "Cannot read 'a': No such file or directory"},
      {98765, "", "Unknown Error (98765) occured. No additional error info is available."},
      {0, "x", "x: A Win32 API call returned bad result, but no additional error info was available."},
  };
  for (const auto& c : cases) {
    try {
      // The text is the context, a colon and the message, or the message alone when the context is
      // empty; the code is kept unchanged.
      throwSystemError(c.code, c.what);
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.what(), c.text);
      EXPECT_EQ(e.code().value(), c.code);
      // Skips the failure below, which runs only when nothing was thrown.
      continue;
    }
    ADD_FAILURE() << "no system error for " << c.code;
  }
}

TEST(TempFile, NamesAreUniqueAndInTheGivenFolder) {
  ScratchFolder dir;
  const TempFile a = createTempFile(dir.wide(), L"orv");
  const TempFile b = createTempFile(dir.wide(), L"orv");
  EXPECT_NE(a.path, b.path);
  // An rfind from position 0 that returns 0 is a prefix test: the path begins with the folder, a
  // slash and the prefix.
  EXPECT_EQ(a.path.rfind(dir.wide() + L"/orv", 0), 0u);
  EXPECT_TRUE(fileExists(a.path));
  ::close(a.fd);
  ::close(b.fd);
  // A prefix holding a slash is refused, as is a folder that does not exist.
  EXPECT_THROW(createTempFile(dir.wide(), L"a/b"), std::runtime_error);
  EXPECT_THROW(createTempFile(dir.wide("missing"), L"x"), std::runtime_error);
}

TEST(TempFile, TempDirectoryFollowsTmpdirAndEndsInSlash) {
  // The value is copied at once, since setenv may invalidate the pointer getenv returned.
  const char* saved = std::getenv("TMPDIR");
  const std::string old = saved ? saved : "";
  ::setenv("TMPDIR", "/var/tmp", 1);
  // A trailing slash is added, and an empty TMPDIR falls back to /tmp/.
  EXPECT_EQ(tempDirectory(), L"/var/tmp/");
  ::setenv("TMPDIR", "", 1);
  EXPECT_EQ(tempDirectory(), L"/tmp/");
  if (saved) ::setenv("TMPDIR", old.c_str(), 1); else ::unsetenv("TMPDIR");
}

// A nameless temporary file is read and written through its descriptor and leaves no name in
// the temporary folder; a folder that does not exist makes none.
TEST(TempFile, ANamelessFileLeavesNoNameInTheTemporaryFolder) {
  ScratchFolder dir;
  const char* saved = std::getenv("TMPDIR");
  const std::string old = saved ? saved : "";
  ::setenv("TMPDIR", dir.path().c_str(), 1);
  const int fd = createNamelessTempFile();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::pwrite(fd, "abc", 3, 0), 3);
  char read[3] = {};
  EXPECT_EQ(::pread(fd, read, 3, 0), 3);
  EXPECT_EQ(std::string(read, 3), "abc");
  // TMPDIR points at this folder, so an empty folder shows that the file has no name in it.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  ::close(fd);
  ::setenv("TMPDIR", (dir.path() / "missing").c_str(), 1);
  EXPECT_THROW(createNamelessTempFile(), std::runtime_error);
  if (saved) ::setenv("TMPDIR", old.c_str(), 1); else ::unsetenv("TMPDIR");
}

TEST(AtomicSave, ReplacesContentAndKeepsPermissions) {
  ScratchFolder dir;
  dir.write("doc.xml", "old");
  ::chmod((dir.path() / "doc.xml").c_str(), 0640);
  saveFileAtomically(dir.wide("doc.xml"), "new content");
  EXPECT_EQ(dir.read("doc.xml"), "new content");
  struct stat st {};
  ::stat((dir.path() / "doc.xml").c_str(), &st);
  // The new content is saved with the replaced file's 0640 mode.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // No temporary is left beside it.
  EXPECT_EQ(listFiles(dir.wide()).size(), 1u);
}

TEST(AtomicSave, TemporariesOfCutSavesOfTheFileAndOnlyThoseAreRemoved) {
  ScratchFolder dir;
  for (const char* name : {"a.ini", ".a.ini.Ab12Cd", ".a.ini.x", ".a.ini.Ab12Cd7", ".b.ini.Ab12Cd", "a.ini.Ab12Cd"})
    dir.write(name, "x");
  removeCutSaves(dir.wide("a.ini"));
  std::vector<std::wstring> left = listFiles(dir.wide());
  std::sort(left.begin(), left.end());
  // Only the name made of a dot, the file name, a dot and six letters and digits goes; one or
  // seven characters, another file's name, or no leading dot keep a file.
  EXPECT_EQ(left, (std::vector<std::wstring>{L".a.ini.Ab12Cd7", L".a.ini.x", L".b.ini.Ab12Cd", L"a.ini", L"a.ini.Ab12Cd"}));
}

TEST(AtomicSave, RequestedModeIsKeptForNewAndReplacedFiles) {
  ScratchFolder dir;
  saveFileAtomically(dir.wide("secret"), "x", 0600);
  struct stat st {};
  ::stat((dir.path() / "secret").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A readable file left by someone else must not make the saved secrets readable.
  ::chmod((dir.path() / "secret").c_str(), 0644);
  // The requested 0600 wins over the 0644 of the file being replaced.
  saveFileAtomically(dir.wide("secret"), "y", 0600);
  ::stat((dir.path() / "secret").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AtomicSave, FailedWriteLeavesTheOldFileAndNoTemporary) {
  ScratchFolder dir;
  dir.write("settings.ini", "keep me");
  // A file-size limit makes the write fail part-way, as a full disk would (and binds root too).
  struct rlimit saved {};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // With SIGXFSZ ignored, going past the limit makes the write fail with an error instead of
  // ending the process.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // A limit of 16 bytes lets the 4096-byte write start and then fail part-way.
  small.rlim_cur = 16;
  ::setrlimit(RLIMIT_FSIZE, &small);
  EXPECT_THROW(saveFileAtomically(dir.wide("settings.ini"), std::string(4096, 'x')), std::runtime_error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(dir.read("settings.ini"), "keep me");
  EXPECT_EQ(listFiles(dir.wide()).size(), 1u);
}

// Content made as it is written (an export the user stopped): what the content throws ends the
// save, the file under the name stays as it was, and no part of the new one is left beside it.
TEST(AtomicSave, ContentMadeAsItIsWrittenIsSavedWholeOrNotAtAll) {
  ScratchFolder dir;
  dir.write("export.csv", "what was there");
  ::chmod((dir.path() / "export.csv").c_str(), 0640);
  // The content writes a header and a mebibyte through the sink before throwing, so the throw
  // comes after real writes.
  EXPECT_THROW(saveFileAtomically(dir.wide("export.csv"),
                                  [](const ContentSink& append) {
                                    append("header\r\n");
                                    append(std::string(1 << 20, 'x'));
                                    throw std::runtime_error("stopped");
                                  }),
               std::runtime_error);
  EXPECT_EQ(dir.read("export.csv"), "what was there");
  EXPECT_EQ(listFiles(dir.wide()).size(), 1u);
  saveFileAtomically(dir.wide("export.csv"), [](const ContentSink& append) {
    append("header\r\n");
    append("row\r\n");
  });
  EXPECT_EQ(dir.read("export.csv"), "header\r\nrow\r\n");
  struct stat st {};
  ::stat((dir.path() / "export.csv").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the mode of the file it replaced";
  EXPECT_EQ(listFiles(dir.wide()).size(), 1u);
}

TEST(AtomicSave, MissingFolderIsAnError) {
  ScratchFolder dir;
  // The temporary cannot be made in a missing folder, so the save throws and makes nothing.
  EXPECT_THROW(saveFileAtomically(dir.wide("missing/settings.ini"), "x"), std::runtime_error);
}

TEST(AtomicSave, SavingThroughALinkReplacesItsTarget) {
  ScratchFolder dir;
  dir.write("real.ini", "old");
  std::filesystem::create_symlink(dir.path() / "real.ini", dir.path() / "link.ini");
  saveFileAtomically(dir.wide("link.ini"), "new");
  // The link stays a link, and the save lands in the file it points to.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.ini"));
  EXPECT_EQ(dir.read("real.ini"), "new");
}

}  // namespace
}  // namespace orvane
