// One QApplication for a Qt test binary, made before the first test and deleted after the
// last, on the offscreen platform so tests never need a screen. Include it from exactly one
// .cpp of the binary.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

namespace orvane::testing_qt {

class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "orvane-test";
    static char* argv[] = {name, nullptr};
    application_ = new QApplication(argc, argv);
  }
  void TearDown() override {
    delete application_;
    application_ = nullptr;
  }

 private:
  QApplication* application_ = nullptr;
};

inline ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace orvane::testing_qt
