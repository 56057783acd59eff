// Test support: finishing a rename in the scope tree's in-place editor as a user does.
#pragma once

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

namespace orvane::testing {

// Types name into the tree's open editor and presses Enter; false when no editor is open.
inline bool typeIntoEditor(QTreeWidget& tree, const QString& name) {
  auto* editor = tree.findChild<QLineEdit*>();
  if (!editor) return false;
  editor->setText(name);
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();  // the delegate commits from the event loop
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // and drops its editor
  return true;
}

}  // namespace orvane::testing
