// Driving a modal dialog from a test: the work runs on the dialog once its exec() has opened
// it (the active modal widget), and must close it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace orvane::testing_qt {

template <class Work>
void whenOpen(Work work) {
  QTimer::singleShot(0, [work] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    work(*dialog);
  });
}

}  // namespace orvane::testing_qt
