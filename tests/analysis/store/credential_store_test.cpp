/*
 * Tests the credential file: each entry is a section keyed by a credential key, and a password
 * comes back only for the exact owner path and target it was stored with. Otherwise the result is
 * an empty string. Owner paths are compared after resolving links and `..`. The tests also check
 * that the settings folder and file are private to the user, that `rebind` moves entries to a new
 * owner, and that two processes saving at once lose no entries.
 */
#include "analysis/store/credential_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "analysis/store/settings_paths.h"
#include "platform/profile/profile_document.h"
#include "platform/win32/atomic_save.h"
#include "store_folder_fixture.h"

namespace orvane {
namespace {

namespace fs = store_testing::fs;
using store_testing::StoreFolderFixture;
using CredentialFixture = StoreFolderFixture;

TEST_F(CredentialFixture, EntriesAreBoundToTheirOwnerAndTheSettingsFolderIsTheUsersOnly) {
  // With the umask cleared, the modes checked below are exactly the ones the store asks for. The
  // previous umask is restored before the checks.
  const mode_t previous = ::umask(0);
  {
    CredentialFile credentials(true);
    credentials.store(L"01234567-89AB-CDEF-0123-456789ABCDEF", L"/models/Net1", L"db1", L" a=b;\"c\" ");
    credentials.save();
  }
  ::umask(previous);
  struct stat st {};
  ASSERT_EQ(::stat((root / "config" / "orvane").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((root / "config" / "orvane" / "credentials.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  CredentialFile credentials(true);
  const std::wstring key = L"01234567-89AB-CDEF-0123-456789ABCDEF";
  EXPECT_EQ(credentials.password(key, L"/models/Net1", L"db1"), L" a=b;\"c\" ");
  EXPECT_EQ(credentials.password(key, L"/models/Net2", L"db1"), L"");
  EXPECT_FALSE(credentials.remove(key, L"/models/Net2"));
  // Entries owned by Net1 move to Net2, which is why the lookup under Net2 now succeeds.
  credentials.rebind(L"/models/Net1", L"/models/Net2");
  EXPECT_EQ(credentials.password(key, L"/models/Net2", L"db1"), L" a=b;\"c\" ");
  EXPECT_TRUE(credentials.remove(key, L"/models/Net2"));
  EXPECT_TRUE(credentials.keysOf(L"/models/Net2").empty());
  // An entry written without an owner is given to nobody.
  credentials.store(key, L"", L"db1", L"x");
  // The same key was just stored with an empty owner, so asking as Net1 gives nothing.
  EXPECT_EQ(credentials.password(key, L"/models/Net1", L"db1"), L"");
}

TEST_F(CredentialFixture, TheOwnersOfAFoldersFamiliesAreInItsOwnersFolderHoweverItIsSpelt) {
  fs::create_directory_symlink(root / "types", root / "link");
  const std::wstring resolved = fs::canonical(root / "types").wstring();
  // The folder is spelt three ways (directly, through the symlink, and through `..`), and each
  // must resolve to the same canonical path.
  for (const fs::path& folder : {root / "types", root / "link", root / "types" / ".." / "types"}) {
    SCOPED_TRACE(folder.string());
    EXPECT_EQ(credentialOwnersFolder(folder.wstring()), resolved);
    EXPECT_EQ(credentialOwner((folder / "Net1").wstring()), resolved + L"/Net1");
  }
}

TEST_F(CredentialFixture, APasswordIsGivenOnlyForTheTargetItWasStoredFor) {
  const std::wstring key = L"01234567-89AB-CDEF-0123-456789ABCDEF";
  {
    CredentialFile credentials(true);
    credentials.store(key, L"/models/Net1", L"0;3:db1;2:sa", L"secret");
    EXPECT_EQ(credentials.password(key, L"/models/Net1", L"0;3:db1;2:sa"), L"secret");
    // A different length prefix, different letter case, an empty target or one character fewer all
    // fail, so the target must match exactly.
    for (const wchar_t* other : {L"0;4:evil;2:sa", L"0;3:DB1;2:sa", L"", L"0;3:db1;2:s"})
      EXPECT_EQ(credentials.password(key, L"/models/Net1", other), L"") << other;
    credentials.save();
  }

  // An entry written before passwords were bound to a target names none: it is given to none.
  const std::wstring file = getCredentialsFilePath();
  ProfileDocument old = ProfileDocument::load(file);
  // Deleting the section's "target" key makes the entry look like one written before targets
  // existed.
  ASSERT_TRUE(old.deleteKey(key, L"target"));
  saveFileAtomically(file, old.serialize(), 0600);
  const CredentialFile reread(false);
  EXPECT_EQ(reread.password(key, L"/models/Net1", L"0;3:db1;2:sa"), L"");
  EXPECT_EQ(reread.password(key, L"/models/Net1", L""), L"");
}

TEST_F(CredentialFixture, WritersInTwoProcessesKeepEveryEntry) {
  constexpr int kEntriesPerWriter = 60;
  std::vector<pid_t> writers;
  for (int writer = 0; writer < 2; ++writer) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves through `_exit`, so gtest's teardown and exit handlers never run in it.
    if (pid == 0) {
      for (int i = 0; i < kEntriesPerWriter; ++i) {
        CredentialFile credentials(true);
        credentials.store(newCredentialKey(), L"/models/Net" + std::to_wstring(writer), L"db", L"p");
        credentials.save();
      }
      ::_exit(0);
    }
    writers.push_back(pid);
  }
  for (pid_t pid : writers) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // There are 2 writers × 60 saves = 120 sections. This only holds if every new key is distinct
  // and no save drops the other process's entries.
  EXPECT_EQ(ProfileDocument::load(getCredentialsFilePath()).sectionNames().size(), 2u * kEntriesPerWriter);
}

}  // namespace
}  // namespace orvane
