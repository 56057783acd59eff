/*
 * Tests that a control class, named by ProgID or by class id, is created with its widget inside
 * the given container, and that an object that is no control or a name not registered is refused
 * with its own HRESULT. It also checks that making a control is refused off the user-interface
 * thread and in a process with no application, and that the control and its widget may be
 * destroyed in either order. The fixture registers both test classes for each test alone.
 */
#include "platform/ui/control.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <thread>

#include "platform/com/activation.h"
#include "platform/com/class_factory.h"
#include "platform/com/com_hresult.h"

namespace orvane {
namespace {

// A control whose constructor hands a fresh widget to adoptWidget, so two instances never share
// one widget, as the second check of the first test relies on.
class LabelControl final : public ControlObject<LabelControl> {
 public:
  static MemberTable<LabelControl> members() { return MemberTable<LabelControl>(); }
  LabelControl() { adoptWidget(new QWidget()); }
};

// A dispatch object that is not a control: creating it as a control must fail with E_FAIL.
class PlainObject final : public DispatchObject<PlainObject> {
 public:
  static MemberTable<PlainObject> members() { return MemberTable<PlainObject>(); }
};

constexpr Guid kLabelClass = guid("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
constexpr Guid kPlainClass = guid("1F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");

// Each test gets both registrations for its own lifetime, so the ProgIDs resolve only while the
// fixture lives.
class ControlTest : public ::testing::Test {
 protected:
  ClassObjectRegistration label{kLabelClass, makeCom<FunctionClassFactory>(creatorOf<LabelControl>()),
                                L"Test.LabelControl.1"};
  ClassObjectRegistration plain{kPlainClass, makeCom<FunctionClassFactory>(creatorOf<PlainObject>()),
                                L"Test.Plain.1"};
};

TEST_F(ControlTest, ControlsAreCreatedIntoTheirContainerAndObjectsThatAreNoneRefused) {
  QWidget container;
  const ComPtr<Dispatch> byProgId = createControl(L"Test.LabelControl.1", &container);
  const ComPtr<Dispatch> byClassId = createControl(guidText(kLabelClass), &container);
  EXPECT_EQ(controlOf(*byProgId)->widget()->parentWidget(), &container);
  EXPECT_NE(controlOf(*byProgId)->widget(), controlOf(*byClassId)->widget());

  // Test.Missing.1 is never registered, so it stands for an unknown name and gives
  // CO_E_CLASSSTRING rather than E_FAIL.
  const struct {
    const wchar_t* name;
    HRESULT hr;
  } refused[] = {{L"Test.Plain.1", E_FAIL}, {L"Test.Missing.1", CO_E_CLASSSTRING}};
  for (const auto& r : refused) {
    try {
      createControl(r.name, &container);
      ADD_FAILURE() << "created";
    } catch (const ComError& e) {
      EXPECT_EQ(e.hr(), r.hr);
    }
  }
}

// hr starts as S_OK, so if the worker's call returns without throwing, the E_FAIL check fails;
// join() comes before the reads of hr and text.
TEST_F(ControlTest, AControlIsRefusedOffTheUserInterfaceThread) {
  HRESULT hr = S_OK;
  std::wstring text;
  std::thread worker([&] {
    try {
      createInstance(L"Test.LabelControl.1");
    } catch (const ComError& e) {
      hr = e.hr();
      text = e.description();
    }
  });
  worker.join();
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_NE(text.find(L"user-interface thread"), std::wstring::npos);
  // The same class is made on this thread.
  EXPECT_TRUE(createInstance(L"Test.LabelControl.1"));
}

// EXPECT_EXIT runs the block in a child process: exit 3 only for E_FAIL with the expected
// description, 4 for another error, 5 when nothing was thrown.
TEST_F(ControlTest, AControlIsRefusedInAProgramWithoutAUserInterface) {
  // In a child process whose application is gone, as in a program that never had one.
  EXPECT_EXIT(
      {
        delete QCoreApplication::instance();
        try {
          createInstance(L"Test.LabelControl.1");
        } catch (const ComError& e) {
          std::_Exit(e.hr() == E_FAIL && e.description().find(L"no user interface") != std::wstring::npos ? 3 : 4);
        }
        std::_Exit(5);
      },
      ::testing::ExitedWithCode(3), "");
}

// The lambda returns the control while its container dies at the lambda's end, destroying the
// widget the control had adopted.
TEST_F(ControlTest, TheWidgetGoesWithTheControlOrBeforeIt) {
  // The container goes first: the control stays usable and says its widget is gone.
  const ComPtr<Dispatch> outlived = [] {
    QWidget container;
    return createControl(L"Test.LabelControl.1", &container);
  }();
  EXPECT_EQ(controlOf(*outlived)->widget(), nullptr);
  try {
    controlOf(*outlived)->requireWidget();
    ADD_FAILURE() << "a gone widget was answered";
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), E_FAIL);
  }

  // The control goes first: its widget leaves the container and is deleted.
  QWidget container;
  ComPtr<Dispatch> control = createControl(L"Test.LabelControl.1", &container);
  // QPointer turns null once the widget is deleted, so the end of the test can see the deletion.
  QPointer<QWidget> widget = controlOf(*control)->widget();
  control = nullptr;
  EXPECT_TRUE(container.findChildren<QWidget*>().isEmpty());
  // The widget is only detached when the control is released; its deletion is posted, and this
  // delivers the DeferredDelete event so the QPointer can be checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(widget.isNull());
}

}  // namespace
}  // namespace orvane
