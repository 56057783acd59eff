// The "Algorithm" page over a real property list and a family on disk: what it shows, the code
// table of the algorithm type both ways, the automatic basis count kept negative, and refused
// entries that leave the family file as it was.
#include "console/pages/model_shape/algorithm_page.h"

#include <gtest/gtest.h>

#include "tests/console/pages/model_shape/model_shape_fixture.h"

namespace orvane {
namespace {

using AlgorithmController = AlgorithmCfgController;

// Fixture for the Algorithm page: show() builds the page, stored() and store() go through the
// family document, and the item helpers look items up by category and id on the populated page.
class AlgorithmPage : public testing::ModelShapeTest {
 protected:
  // Each call starts a fresh page and controller and fills it from what the family holds now, so
  // calling it again checks how saved values are shown on reload.
  void show() {
    newPage();
    controller = std::make_shared<AlgorithmController>(family);
    controller->Populate(control);
  }
  // Reads the settings back from the document on every call, so the result is what was saved, not
  // what the page shows.
  TrainingSettings stored() {
    TrainingSettings settings;
    document()->loadTrainingSettings(settings);
    return settings;
  }
  void store(const TrainingSettings& settings) { document()->saveTrainingSettings(settings); }
  ComPtr<Dispatch> algorithm() { return choice(AlgorithmController::kSettingsCategory, AlgorithmController::kAlgorithmTypeId); }
  ComPtr<Dispatch> automatic() { return check(AlgorithmController::kSettingsCategory, AlgorithmController::kAutomaticBasisId); }
  ComPtr<Dispatch> basisCount() { return text(AlgorithmController::kSettingsCategory, AlgorithmController::kBasisCountId); }
  ComPtr<Dispatch> iterations() { return text(AlgorithmController::kFuzzyCategory, AlgorithmController::kIterationsId); }
  ComPtr<Dispatch> precision() { return text(AlgorithmController::kFuzzyCategory, AlgorithmController::kPrecisionId); }

  // Kept as a member so the controller created by show() stays alive for the rest of the test.
  std::shared_ptr<AlgorithmController> controller;
};

// A new family selects index 0, the first of the two listed algorithms, and shows 50 iterations
// and 0.01 precision.
TEST_F(AlgorithmPage, ANewFamilyShowsPrincipalEventsAndAnAutomaticBasisCount) {
  show();
  EXPECT_EQ(choicesOf(algorithm()), (std::vector<std::wstring>{L"Principal Events", L"Fuzzy"}));
  EXPECT_EQ(valueNumber(algorithm()), 0);
  EXPECT_NE(valueNumber(automatic()), 0);
  EXPECT_FALSE(enabled(basisCount())) << "the count is not listed while automatic";
  EXPECT_EQ(valueText(iterations()), L"50");
  EXPECT_EQ(valueText(precision()), L"0.01");
  EXPECT_EQ(toText(getProperty(*category(AlgorithmController::kFuzzyCategory), L"name")), L"Fuzzy optimization settings");
  screenshot(grid(), "algorithm_page.png");
}

// Stored code 2 shows as index 0 and code 1 as index 1. Code 0 is not in the table, so the page
// appends a third entry and selects it at index 2.
TEST_F(AlgorithmPage, AlgorithmCodesMapBothWaysAndAnUnlistedCodeIsKept) {
  struct Case {
    std::int32_t stored;
    std::int32_t shownIndex;
    std::size_t entries;
  };
  // Each case gives the stored code, the index expected on screen and the number of entries
  // listed.
  for (const Case c : {Case{2, 0, 2}, Case{1, 1, 2}, Case{0, 2, 3}}) {
    TrainingSettings settings = newFamilyTraining;
    settings.algorithmType = c.stored;
    store(settings);
    show();
    EXPECT_EQ(valueNumber(algorithm()), c.shownIndex) << c.stored;
    ASSERT_EQ(choicesOf(algorithm()).size(), c.entries) << c.stored;
    // A change elsewhere saves the shown entry's code: the stored one for an unlisted code.
    EXPECT_FALSE(setAndCommit(iterations(), Variant(L"60")));
    EXPECT_EQ(stored().algorithmType, c.stored);
  }
  struct Pick {
    std::int32_t index;
    std::int32_t code;
  };
  // Picks run on the page left by the last case, which still has the extra entry: index 1 saves
  // code 1 and index 0 saves code 2.
  for (const Pick p : {Pick{1, 1}, Pick{0, 2}}) {
    EXPECT_FALSE(setAndCommit(algorithm(), Variant(p.index)));
    EXPECT_EQ(stored().algorithmType, p.code) << p.index;
  }
  // None of these saves may raise a dialog.
  EXPECT_TRUE(dialogs.shown.empty());
}

// Saving the algorithm choice rewrites the shared training settings, so fields owned by other
// pages and the new family's defaults must come back unchanged.
TEST_F(AlgorithmPage, ChoosingFuzzyKeepsTheFieldsOfOtherPages) {
  TrainingSettings settings = newFamilyTraining;
  settings.kernelAlgorithm = 3;
  settings.numericPower = 2;
  settings.discretePower = 11;
  store(settings);
  show();
  setAndCommit(algorithm(), Variant(std::int32_t{1}));
  const TrainingSettings saved = stored();
  EXPECT_EQ(saved.algorithmType, 1);
  EXPECT_EQ(saved.kernelAlgorithm, 3);
  EXPECT_EQ(saved.numericPower, 2);
  EXPECT_EQ(saved.discretePower, 11);
  EXPECT_EQ(saved.maxTrainingEvents, 10000);
  EXPECT_FLOAT_EQ(saved.samplingPercentage, 2.0f);
}

// A new family stores -1 for the basis count, which the page treats as automatic.
TEST_F(AlgorithmPage, AutomaticBasisCountStaysNegativeAndTurningItOffProposesForty) {
  show();
  EXPECT_FALSE(setAndCommit(iterations(), Variant(L"70")));
  EXPECT_EQ(stored().basisEventCount, -1) << "touching the page keeps the count automatic";

  // Turning automatic off lists the count, fills it with 40 and saves 40 at once.
  EXPECT_TRUE(setAndCommit(automatic(), Variant::fromBool(false)));
  EXPECT_TRUE(enabled(basisCount()));
  EXPECT_EQ(valueText(basisCount()), L"40");
  EXPECT_EQ(stored().basisEventCount, 40);

  EXPECT_FALSE(setAndCommit(basisCount(), Variant(L"25")));
  EXPECT_EQ(stored().basisEventCount, 25);

  // Turning automatic back on saves -1 whatever count was entered before.
  EXPECT_TRUE(setAndCommit(automatic(), Variant::fromBool(true)));
  EXPECT_FALSE(enabled(basisCount()));
  EXPECT_EQ(stored().basisEventCount, -1);

  show();  // shown again: automatic, and off once more proposes 40
  EXPECT_NE(valueNumber(automatic()), 0);
  EXPECT_TRUE(setAndCommit(automatic(), Variant::fromBool(false)));
  EXPECT_EQ(valueText(basisCount()), L"40");
  EXPECT_EQ(stored().basisEventCount, 40);
}

// Zero is also shown as automatic, but saving another field writes the 0 back rather than -1.
TEST_F(AlgorithmPage, AStoredZeroCountShowsAutomaticAndIsSavedBackUnchanged) {
  TrainingSettings settings = newFamilyTraining;
  settings.basisEventCount = 0;
  store(settings);
  show();
  EXPECT_NE(valueNumber(automatic()), 0);
  setAndCommit(precision(), Variant(L"0.001"));
  EXPECT_EQ(stored().basisEventCount, 0);
  EXPECT_FLOAT_EQ(stored().maxOptimizationPrecision, 0.001f);
}

// Each bad entry must raise exactly one "Invalid Entry!" dialog that quotes the text, leave the
// family file byte for byte as it was and show the held value again. The entries cover text, zero,
// negatives, a fraction for the count, a tiny precision and a comma decimal.
TEST_F(AlgorithmPage, BadNumbersAreRefusedAndTheFamilyFileStaysByteIdentical) {
  show();
  setAndCommit(automatic(), Variant::fromBool(false));  // the count is listed from here on
  // The snapshot is taken after the save above, so every case compares against the file with
  // automatic off.
  const std::string before = familyFile();
  struct Case {
    const char* item;
    const wchar_t* text;
  };
  const Case cases[] = {{"basis", L"abc"}, {"basis", L"0"},      {"basis", L"-3"},     {"basis", L"2.5"},
                        {"iterations", L"abc"}, {"iterations", L"0"}, {"iterations", L""},
                        {"precision", L"abc"},  {"precision", L"0"},  {"precision", L"-0.5"},
                        {"precision", L"1e-60"}, {"precision", L"0,01"}};
  for (const Case& c : cases) {
    // Cleared per case so that the single dialog counted belongs to this entry.
    dialogs.shown.clear();
    const std::string name = c.item;
    ComPtr<Dispatch> changed = name == "basis" ? basisCount() : name == "iterations" ? iterations() : precision();
    const std::wstring shownBefore = valueText(changed);
    EXPECT_FALSE(setAndCommit(changed, Variant(c.text)));
    ASSERT_EQ(dialogs.shown.size(), 1u) << c.item;
    EXPECT_EQ(dialogs.shown[0].caption, L"Invalid Entry!");
    EXPECT_NE(dialogs.shown[0].text.find(c.text), std::wstring::npos) << dialogs.shown[0].text;
    EXPECT_EQ(familyFile(), before) << c.item;
    EXPECT_EQ(valueText(changed), shownBefore) << "the page shows what the model holds again";
  }
}

// A damaged family file makes every save fail. Each failing commit shows its own dialog, the page
// returns to the stored state, and the file keeps the damaged text.
TEST_F(AlgorithmPage, AChoiceThatCannotBeSavedIsShownAndPutBack) {
  show();
  scratch.write("Custom Model/Model1.xml", "<damaged");
  EXPECT_FALSE(setAndCommit(algorithm(), Variant(std::int32_t{1})));
  EXPECT_FALSE(setAndCommit(automatic(), Variant::fromBool(false)));
  EXPECT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(valueNumber(algorithm()), 0);
  EXPECT_NE(valueNumber(automatic()), 0);
  EXPECT_FALSE(enabled(basisCount()));
  EXPECT_EQ(familyFile(), "<damaged");
}

}  // namespace
}  // namespace orvane
