/*
 * Checks that showFailureBox runs a piece of work and, for each kind of thrown failure, shows
 * exactly one application-modal warning box and returns that kind's HRESULT. A successful result
 * passes through with no box.
 */
#include "console/shell/failure_rule.h"

#include <gtest/gtest.h>

#include "platform/ui/scripted_dialogs.h"

namespace orvane {
namespace {

// A throwing work function, the HRESULT showFailureBox must return, and the caption and text the
// box must show.
struct FailureCase {
  std::function<HRESULT()> work;
  HRESULT result;
  std::wstring caption;
  std::wstring text;
};

TEST(FailureRule, EachKindOfFailureIsShownAndTurnedIntoItsResult) {
  // A ComError with an empty message gets generic text ending in its HRESULT as a signed decimal.
  // bad_alloc maps to E_OUTOFMEMORY, and another std exception maps to E_FAIL with its what() as
  // the text.
  const std::vector<FailureCase> cases = {
      {[]() -> HRESULT { throw ComError(E_INVALIDARG, L"Bad column", L"Orvane"); }, E_INVALIDARG, L"Orvane",
       L"Bad column"},
      {[]() -> HRESULT { throw ComError(E_FAIL, L"", L"Model"); }, E_FAIL, L"Model",
       L"Automation error occured. No extra info is available. HRESULT=-2147467259"},
      {[]() -> HRESULT { throw std::bad_alloc(); }, E_OUTOFMEMORY, L"Operation failed", L"Out of memory"},
      {[]() -> HRESULT { throw std::runtime_error("Disk full"); }, E_FAIL, L"Unexpected error.", L"Disk full"},
  };
  for (const FailureCase& c : cases) {
    // Fresh dialogs for each case, so shown holds only that case's box.
    ScriptedDialogs dialogs;
    ScopedUserDialogs scope(dialogs);
    EXPECT_EQ(showFailureBox(c.work), c.result);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, c.caption);
    EXPECT_EQ(dialogs.shown[0].text, c.text);
    EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Warning);
    EXPECT_EQ(dialogs.shown[0].modality, Modality::Application);
  }
}

TEST(FailureRule, SuccessShowsNothing) {
  ScriptedDialogs dialogs;
  ScopedUserDialogs scope(dialogs);
  // S_FALSE is a COM success code, so it is returned unchanged and no box is shown.
  EXPECT_EQ(showFailureBox([] { return S_FALSE; }), S_FALSE);
  EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace orvane
