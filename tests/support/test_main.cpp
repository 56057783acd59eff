// The main of every test program. It takes the locale from the environment (LANG, LC_*), as the
// console and every Qt program do, so that a run under a German or Turkish locale tests what
// such a user runs: nothing the system reads, stores or compares may depend on it.
#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
