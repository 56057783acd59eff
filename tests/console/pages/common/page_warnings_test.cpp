// The warning of a failed page step: which failures it shows and how, and which it lets pass.
#include "console/pages/common/page_warnings.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <stdexcept>

#include "platform/oleaut/com_error.h"
#include "platform/ui/scripted_dialogs.h"

namespace orvane {
namespace {

// Each test gets a fresh recorder installed for its lifetime, and owner is the widget passed as
// the warning's parent.
struct PageWarnings : ::testing::Test {
  ScriptedDialogs dialogs;
  ScopedUserDialogs scope{dialogs};
  QWidget owner;
};

TEST_F(PageWarnings, AFailedStepIsShownAsAWarningAndTheStepAnswersFalse) {
  struct Case {
    const char* what;
    std::function<void()> step;
    std::wstring caption, text;
  };
  // A ComError with a description uses it as both caption and text. Without one, the caption is
  // empty and the text is generic with the HRESULT in signed decimal. A runtime_error gets the
  // caption "Unexpected error.".
  const Case cases[] = {
      {"COM error", [] { throw ComError(E_FAIL, L"The table is locked", L"Source"); }, L"The table is locked",
       L"The table is locked"},
      {"COM error without a description", [] { throw ComError(E_ACCESSDENIED); }, L"",
       L"Automation error occured. No extra info is available. HRESULT=-2147024891"},
      {"runtime error", [] { throw std::runtime_error("The file ends early"); }, L"Unexpected error.",
       L"The file ends early"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so index 0 is this case's warning.
    dialogs.shown.clear();
    EXPECT_FALSE(doneOrWarned(&owner, c.step)) << c.what;
    ASSERT_EQ(dialogs.shown.size(), 1u) << c.what;
    EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Warning) << c.what;
    EXPECT_EQ(dialogs.shown[0].caption, c.caption) << c.what;
    EXPECT_EQ(dialogs.shown[0].text, c.text) << c.what;
  }
}

TEST_F(PageWarnings, ADoneStepShowsNothingAndOtherFailuresPass) {
  bool ran = false;
  EXPECT_TRUE(doneOrWarned(&owner, [&] { ran = true; }));
  EXPECT_TRUE(ran);
  // A logic_error is not caught: it propagates and shows no dialog, unlike ComError and
  // runtime_error.
  EXPECT_THROW(doneOrWarned(&owner, [] { throw std::logic_error("a fault of the page"); }), std::logic_error);
  EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace orvane
