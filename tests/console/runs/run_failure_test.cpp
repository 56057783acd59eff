// The texts a run lists for what escaped it.
#include "console/runs/run_failure.h"

#include <gtest/gtest.h>

#include "analysis/runs/cluster_training.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// A learning too large says which limit refused it, with the figures of that limit and the
// number of events that fit, and where to set that number: over the budget of the computer's
// memory (the rule of the settings' page), or over what other programs leave available now.
TEST(RunFailureText, ALearningTooLargeSaysWhichLimitRefusedItAndWhatFits) {
  struct Case {
    bool inUseNow;
    std::wstring expected;
  };
  for (const Case& c :
       {Case{false, L"Learning from 120000 events needs 27.6 GB of memory, and learning may take 19.2 GB of this "
                    L"computer's 24.0 GB (the need grows with the square of the events). Set \"Maximum training "
                    L"events number\" on the Baseline Settings page to 99000 or less, or train over a shorter period."},
        Case{true, L"Learning from 120000 events needs 27.6 GB of memory, and only 19.2 GB are available now: other "
                   L"programs hold the rest of what learning may take of this computer's 24.0 GB. Close them and "
                   L"train again, or set \"Maximum training events number\" on the Baseline Settings page to 99000 "
                   L"or less."}}) {
    const auto gib = [](double n) { return static_cast<std::uint64_t>(n * static_cast<double>(kGiB)); };
    const LearningTooLarge refused(120000, gib(27.6), gib(19.2), 99000, c.inUseNow, gib(24));
    EXPECT_EQ(runFailureText(std::make_exception_ptr(refused)), c.expected);
  }
}

}  // namespace
}  // namespace orvane
