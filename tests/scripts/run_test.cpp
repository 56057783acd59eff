// scripts/run on a built tree, with stand-ins for install-deps, the build tools, the registrar,
// the console and xvfb-run: where the console is started, with and without a display, and what
// the script says before its long steps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/scripts/script_sandbox.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::ScriptSandbox;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class RunScript : public ::testing::Test {
 protected:
  // A copy of the project's scripts/run and scripts/build-steps in tree/scripts/, beside stand-ins
  // for what they start; tree/build-run/ holds the built programs (stand-ins too) unless
  // configured is false.
  void SetUp() override {
    const fs::path scripts = tree() / "scripts";
    fs::create_directories(scripts);
    for (const char* script : {"run", "build-steps"})
      fs::copy_file(fs::path(ORVANE_SOURCE_DIR) / "scripts" / script, scripts / script);
    ScriptSandbox::writeScript(scripts / "install-deps", "record install-deps\n");
    sandbox_.standIn("cmake", "record cmake \"$@\"\n"
                              "while [ $# -gt 0 ]; do [ \"$1\" = -B ] && mkdir -p \"$2\" && touch \"$2/build.ninja\"; "
                              "shift; done\n");
    sandbox_.standIn("ninja", "[ \"$3\" = -n ] && printf '[1/2] Building one\\n[2/2] Linking two\\n'\nexit 0\n");
    sandbox_.standIn("xvfb-run", "record xvfb-run \"$@\"\nwhile [ \"${1#-}\" != \"$1\" ]; do shift; done\n"
                                 "DISPLAY=:99 exec \"$@\"\n");
    const fs::path built = tree() / "build-run";
    ScriptSandbox::writeScript(built / "orvane-regsvr", "record regsvr \"$@\"\n");
    ScriptSandbox::writeScript(built / "orvane-console", "record console \"DISPLAY=$DISPLAY\" \"$@\"\n");
    for (const char* module : {"automation", "management", "gui", "dotfield"})
      std::ofstream(built / ("liborvane_" + std::string(module) + ".so"));
  }

  fs::path tree() const { return sandbox_.path() / "tree"; }
  ScriptSandbox::Result run(std::map<std::string, std::string> environment = {}) {
    environment["ORVANE_REGISTRY"] = (sandbox_.path() / "registry.ini").string();
    return sandbox_.run(tree() / "scripts" / "run", environment, "--screenshot shot.png");
  }

  ScriptSandbox sandbox_;
};

TEST_F(RunScript, WithoutADisplayStartsTheConsoleOnAVirtualOneAndSaysSo) {
  const auto result = run();
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_THAT(result.output, HasSubstr("no display; starting the console on a virtual one (xvfb-run -a)"));
  ASSERT_EQ(sandbox_.calls("xvfb-run").size(), 1u) << result.output;
  EXPECT_THAT(sandbox_.calls("xvfb-run").front(), HasSubstr("-a "));
  EXPECT_THAT(sandbox_.calls("console"), ElementsAre("DISPLAY=:99 --screenshot shot.png"));
}

TEST_F(RunScript, WithoutADisplayOrXvfbSaysWhatIsMissing) {
  fs::remove(sandbox_.bin() / "xvfb-run");
  const auto result = run();
  EXPECT_EQ(result.status, 2);
  EXPECT_THAT(result.output, HasSubstr("xvfb-run (Debian package xvfb"));
  EXPECT_THAT(sandbox_.calls("console"), IsEmpty());
}

TEST_F(RunScript, OnADisplayStartsTheConsoleThere) {
  const auto result = run({{"DISPLAY", ":5"}});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_THAT(sandbox_.calls("xvfb-run"), IsEmpty());
  EXPECT_THAT(sandbox_.calls("console"), ElementsAre("DISPLAY=:5 --screenshot shot.png"));
}

TEST_F(RunScript, SaysWhatItDoesBeforeEachLongStep) {
  fs::remove(tree() / "build-run" / "build.ninja");
  const auto result = run({{"DISPLAY", ":5"}});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_THAT(sandbox_.calls("install-deps"), ElementsAre(""));
  EXPECT_THAT(result.output, HasSubstr("configuring the build in build-run/"));
  EXPECT_THAT(result.output, HasSubstr("2 steps to build in build-run/"));
  // Each module is registered once, on the first run into this registry.
  EXPECT_EQ(sandbox_.calls("regsvr").size(), 4u);
}

}  // namespace
}  // namespace orvane
