// Test support for the roads that work on pages: the page modules registered, a console window
// the pages are shown in, the items of the shown page found and committed as the property list
// would, and the progress window of a run driven to its end.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"
#include "platform/ui/control.h"
#include "tests/host/console_fixture.h"

namespace orvane::testing {

class PageRoad : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    registerPageModules();
    window.resize(900, 650);
  }

  ModelFamilyPtr familyOnDisk() {
    onDisk_ = std::make_unique<FileSystemSimpleModelTree>(fromUtf8((models() / "Custom Model").string()));
    return onDisk_->find(L"Model1")->second;
  }

  // Selects the item and makes its control as the console does, in the console window.
  ComPtr<Dispatch> show(ScopeItem id) {
    const HostResultView view = host_.select(id);
    EXPECT_FALSE(view.controlClassId.empty());
    if (view.controlClassId.empty()) return {};
    splitter = createControl(view.controlClassId, &window);
    controlOf(*splitter)->widget()->resize(window.size());
    EXPECT_EQ(host_.controlCreated(splitter), S_OK);
    return splitter;
  }
  ComPtr<Dispatch> list() const { return dispatchOf(getProperty(*splitter, L"upperControl")); }
  ComPtr<Dispatch> rows() const {
    return dispatchOf(getProperty(*dispatchOf(getProperty(*splitter, L"lowerControl")), L"dataSource"));
  }
  // The item of the page with that id, whichever category holds it.
  ComPtr<Dispatch> item(const wchar_t* finder, std::int32_t id) const {
    const ComPtr<Dispatch> categories = dispatchOf(getProperty(*list(), L"categories"));
    for (std::int32_t i = 0; i < toInt32(getProperty(*categories, L"Count")); ++i) {
      const ComPtr<Dispatch> category = dispatchOf(callMethod(*categories, L"getItemAt", {Variant(i)}));
      try {
        if (ComPtr<Dispatch> found = dispatchOf(callMethod(*category, finder, {Variant(id)}))) return found;
      } catch (const ComError&) {
      }
    }
    ADD_FAILURE() << "no item " << id;
    return {};
  }
  void commit(const ComPtr<Dispatch>& changed, const Variant& value) {
    putProperty(*changed, L"value", value);
    callMethod(*dispatchOf(getProperty(*list(), L"observer")), L"OnDataChanged", {Variant::fromDispatch(changed)});
  }
  // Calls open, which waits on a modal window; answer gets the window titled title as soon as
  // it shows and closes it.
  static void answerModal(const QString& title, const std::function<void(QWidget&)>& answer,
                          const std::function<void()>& open) {
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (!dialog || dialog->windowTitle() != title) return;
      poll.stop();
      answer(*dialog);
    });
    poll.start();
    open();
  }
  QPushButton* pageButton(const QString& text) const {
    for (QPushButton* button : controlOf(*splitter)->widget()->findChildren<QPushButton*>())
      if (button->text() == text) return button;
    return nullptr;
  }

  // Presses "Create Baseline"; while the run goes on, stop presses "Stop" as soon as the first
  // line shows. The window is closed once the run has ended; its lines and parent are kept.
  void createBaseline(bool stop, const QString& screenshot) {
    runBehindProgress(QStringLiteral("Create Baseline"), stop, screenshot);
  }
  void runBehindProgress(const QString& buttonText, bool stop, const QString& screenshot) {
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (!dialog || dialog->windowTitle() != QStringLiteral("Process Status")) return;
      progressParent = dialog->parentWidget();
      auto* button = dialog->findChild<QPushButton*>();
      auto* lines = dialog->findChild<QListWidget*>();
      if (stop && button->text() == QStringLiteral("Stop") && lines->count() > 0) {
        button->click();
        stopped = true;
      }
      if (button->text() != QStringLiteral("OK")) return;
      progressLines.clear();
      for (int i = 0; i < lines->count(); ++i) progressLines.push_back(lines->item(i)->text().toStdWString());
      dialog->grab().save(screenshotPath(screenshot));
      poll.stop();
      button->click();
    });
    poll.start();
    QPushButton* button = pageButton(buttonText);
    ASSERT_NE(button, nullptr) << buttonText.toStdString();
    button->click();
  }

  QWidget window;
  ComPtr<Dispatch> splitter;
  std::unique_ptr<FileSystemSimpleModelTree> onDisk_;
  QWidget* progressParent = nullptr;
  std::vector<std::wstring> progressLines;
  bool stopped = false;
};

}  // namespace orvane::testing
