// scripts/install-deps against stand-ins for dpkg-query, apt-get, id and sudo: what it installs,
// when it installs nothing, and what it says when it cannot.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "tests/scripts/script_sandbox.h"

namespace orvane {
namespace {

using testing::ScriptSandbox;

// dpkg-query -W -f FORMAT PACKAGE...: every package is installed but those named in NEVER
// (never installed: dpkg-query only complains about them and fails at the end) and in REMOVED
// (removed, its configuration kept).
const char* const kDpkgQuery = R"(format=
while [ $# -gt 0 ]; do
  case $1 in
    -W) ;;
    -f) shift; format=$1 ;;
    -f=*|--showformat=*) format=${1#*=} ;;
    *) break ;;
  esac
  shift
done
status=0
for p; do
  case " $NEVER " in *" $p "*) echo "dpkg-query: no packages found matching $p" >&2; status=1; continue ;; esac
  case " $REMOVED " in
    *" $p "*) want=deinstall; state=config-files ;;
    *) want=install; state=installed ;;
  esac
  line=${format//'${Package}'/$p}
  line=${line//'${Status}'/"$want ok $state"}
  line=${line//'${db:Status-Status}'/$state}
  printf '%b' "$line"
done
exit $status
)";

struct InstallCase {
  const char* name;
  const char* never;    // packages never installed
  const char* removed;  // packages removed, their configuration kept
  const char* uid;
  bool sudo;            // whether sudo is installed
  bool installFails;    // apt-get install fails
  int status;
  const char* installed;             // what apt-get install is asked for; empty: apt-get not called
  std::vector<const char*> told;     // what the output says (each part somewhere)
};

std::ostream& operator<<(std::ostream& out, const InstallCase& c) { return out << c.name; }

class InstallDeps : public ::testing::TestWithParam<InstallCase> {
 protected:
  void SetUp() override {
    sandbox_.standIn("dpkg-query", kDpkgQuery);
    sandbox_.standIn("apt-get", "record apt-get \"$@\"\n"
                                "[ \"$1\" = install ] && [ -n \"$INSTALL_FAILS\" ] && "
                                "{ echo 'E: Unable to fetch some archives' >&2; exit 100; }\nexit 0\n");
    sandbox_.standIn("id", "[ \"$1\" = -u ] && echo \"$USER_ID\"\n");
  }

  // The packages of apt-get's install call, as a set.
  static std::set<std::string> packagesOf(const std::string& call) {
    std::set<std::string> packages;
    std::istringstream words(call);
    for (std::string word; words >> word;)
      if (word != "install" && word.front() != '-') packages.insert(word);
    return packages;
  }

  ScriptSandbox sandbox_;
};

TEST_P(InstallDeps, InstallsWhatIsMissingOrSaysHowTo) {
  const InstallCase& c = GetParam();
  if (c.sudo) sandbox_.standIn("sudo", "record sudo \"$@\"\nexec \"$@\"\n");
  std::map<std::string, std::string> environment{{"NEVER", c.never}, {"REMOVED", c.removed}, {"USER_ID", c.uid}};
  if (c.installFails) environment["INSTALL_FAILS"] = "1";
  const auto result = sandbox_.run(std::string(ORVANE_SOURCE_DIR) + "/scripts/install-deps", environment);

  EXPECT_EQ(result.status, c.status) << result.output;
  const std::vector<std::string> calls = sandbox_.calls("apt-get");
  const auto install = std::find_if(calls.begin(), calls.end(),
                                    [](const std::string& call) { return call.rfind("install ", 0) == 0; });
  if (*c.installed == '\0') {
    EXPECT_THAT(calls, ::testing::IsEmpty());
    if (c.told.empty()) {
      EXPECT_EQ(result.output, "");  // a second run is quick and silent
    }
  } else {
    ASSERT_NE(install, calls.end()) << result.output;
    EXPECT_EQ(packagesOf(*install), packagesOf(c.installed)) << *install;
    EXPECT_EQ(calls.front(), "update -q") << "the package lists are read first";
  }
  for (const char* part : c.told) EXPECT_NE(result.output.find(part), std::string::npos) << part << "\n" << result.output;
  if (c.sudo && *c.installed != '\0') {
    EXPECT_FALSE(sandbox_.calls("sudo").empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Packages, InstallDeps,
    ::testing::Values(
        InstallCase{"AllInstalled", "", "", "0", false, false, 0, "", {}},
        InstallCase{"SomeNeverInstalled", "duktape-dev xvfb", "", "0", false, false, 0, "xvfb duktape-dev",
                    {"installing 2 missing", "duktape-dev", "xvfb"}},
        InstallCase{"RemovedCountsAsMissing", "clang", "tdsodbc", "0", false, false, 0, "tdsodbc clang",
                    {"tdsodbc", "clang"}},
        InstallCase{"InstallFails", "tdsodbc python3-aiosmtpd", "", "0", false, true, 1, "tdsodbc python3-aiosmtpd",
                    {"apt-get install failed", "still missing are: tdsodbc python3-aiosmtpd",
                     "apt-get install -y --no-install-recommends tdsodbc python3-aiosmtpd"}},
        InstallCase{"NotRootWithoutSudo", "xvfb", "", "1000", false, false, 1, "",
                    {"sudo is not installed", "xvfb", "apt-get install -y --no-install-recommends xvfb"}},
        InstallCase{"NotRootWithSudo", "xvfb", "", "1000", true, false, 0, "xvfb", {"xvfb"}}),
    [](const ::testing::TestParamInfo<InstallCase>& info) { return std::string(info.param.name); });

// The tests run once more under a German and a Turkish locale (scripts/test): the locales the
// machine lacks are made, quietly; present ones are left alone.
TEST_F(InstallDeps, MakesTheTestLocalesThatAreMissing) {
  sandbox_.standIn("localedef", "record localedef \"$@\"\n");
  struct Case {
    const char* listed;  // what locale -a lists
    std::vector<std::string> made;
  };
  for (const Case& c : {Case{"C\nC.utf8\nPOSIX\nde_DE.utf8\n", {"-i tr_TR -c -f UTF-8 tr_TR.UTF-8"}},
                        Case{"C\nPOSIX\n", {"-i de_DE -c -f UTF-8 de_DE.UTF-8", "-i tr_TR -c -f UTF-8 tr_TR.UTF-8"}},
                        Case{"C\nde_DE.UTF-8\ntr_TR.utf8\n", {}}}) {
    std::filesystem::remove(sandbox_.path() / "calls" / "localedef");
    sandbox_.standIn("locale", std::string("[ \"$1\" = -a ] && printf '") + c.listed + "'\n");
    const auto result = sandbox_.run(std::string(ORVANE_SOURCE_DIR) + "/scripts/install-deps", {{"USER_ID", "0"}});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "") << "quietly";
    EXPECT_EQ(sandbox_.calls("localedef"), c.made) << c.listed;
    EXPECT_THAT(sandbox_.calls("apt-get"), ::testing::IsEmpty());
  }
}

}  // namespace
}  // namespace orvane
