/*
 * Fills the Algorithm page from the stored TrainingSettings and writes it back. fill builds two
 * categories: the algorithm choice, automatic flag and basis count, then the fuzzy iteration limit
 * and precision. It finishes by remembering every item's shown text. write reloads the stored
 * settings, copies them and replaces only this page's five fields, so fields other pages own pass
 * through unchanged; the save comes after every field is read and checked. Each change handler
 * calls save; only the automatic flag also changes another item.
 */
#include "console/pages/model_shape/algorithm_page.h"

#include <array>
#include <limits>

#include "console/pages/common/code_choices.h"
#include "console/pages/common/item_values.h"
#include "console/pages/model_shape/model_shape_strings.h"
#include "console/pages/common/page_numbers.h"
#include "console/pages/common/page_items.h"
#include "console/pages/common/property_access.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"

namespace orvane {
namespace {

// LearningAlgorithm codes by entry: "Principal Events", "Fuzzy".
constexpr std::array<std::int32_t, 2> kAlgorithmCodes = {2, 1};

// Any count of 0 or below counts as automatic, so a stored 0 shows as automatic just as -1 does.
bool isAutomatic(std::int32_t basisEventCount) { return basisEventCount <= 0; }

// An automatic count shows the proposed count in the disabled field instead of the stored number:
// -1 shows "40", while 25 shows "25".
std::wstring basisCountText(std::int32_t basisEventCount) {
  return std::to_wstring(isAutomatic(basisEventCount) ? AlgorithmCfgController::kProposedBasisCount : basisEventCount);
}

}  // namespace

void AlgorithmCfgController::fill(Dispatch& categories) {
  TrainingSettings stored;
  family_->configuration().document()->loadTrainingSettings(stored);

  ComPtr<Dispatch> settings = addCategory(categories, kSettingsCategory, shapeText(kTextAlgorithmSettings));
  // The stored code picks the entry through kAlgorithmCodes: 2 selects entry 0 and 1 selects entry
  // 1. Any other code gets an extra entry of its own, labelled by unlistedCodeText.
  const CodeChoices algorithm = choicesForCode(shapeTexts({kTextPrincipalEvents, kTextFuzzy}), kAlgorithmCodes,
                                               stored.algorithmType, unlistedCodeText(stored.algorithmType));
  addChoiceItem(*settings, kAlgorithmTypeId, shapeText(kTextAlgorithmType), algorithm.texts, algorithm.selected);
  addBoolItem(*settings, kAutomaticBasisId, shapeText(kTextAutomaticBasis), isAutomatic(stored.basisEventCount),
              shapeText(kTextYes));
  addStringItem(*settings, kBasisCountId, shapeText(kTextBasisEventsNumber), basisCountText(stored.basisEventCount));
  // The count can be edited only while the flag is off.
  enableStringProperty(*settings, kBasisCountId, !isAutomatic(stored.basisEventCount));

  ComPtr<Dispatch> fuzzy = addCategory(categories, kFuzzyCategory, shapeText(kTextFuzzySettings));
  addStringItem(*fuzzy, kIterationsId, shapeText(kTextIterations), std::to_wstring(stored.maxIterationsNum));
  addStringItem(*fuzzy, kPrecisionId, shapeText(kTextPrecision), floatText(stored.maxOptimizationPrecision));

  // Runs after every item exists, so the remembered texts are exactly the ones fill showed.
  for (std::int32_t id : {kAlgorithmTypeId, kAutomaticBasisId, kBasisCountId})
    savedValues().remember(categories, kSettingsCategory, id);
  for (std::int32_t id : {kIterationsId, kPrecisionId}) savedValues().remember(categories, kFuzzyCategory, id);
}

void AlgorithmCfgController::write(Dispatch& categories) {
  const PropCategoryRef settings(findCategory(categories, kSettingsCategory));
  const PropCategoryRef fuzzy(findCategory(categories, kFuzzyCategory));
  SerializerPtr document = family_->configuration().document();
  TrainingSettings stored;
  document->loadTrainingSettings(stored);
  TrainingSettings changed = stored;
  // The stored code is the fallback, so an unlisted code is kept while its own extra entry stays
  // selected.
  changed.algorithmType = codeOfChoice(kAlgorithmCodes, settings[kAlgorithmTypeId].getInteger(), stored.algorithmType);
  if (settings[kAutomaticBasisId].getBool()) {
    // A stored automatic count such as 0 or -5 is left as it is; only an explicit count is
    // replaced by kAutomaticBasisCount.
    if (!isAutomatic(stored.basisEventCount)) changed.basisEventCount = kAutomaticBasisCount;
  } else {
    changed.basisEventCount = readWholeNumber(settings[kBasisCountId].getText(), shapeText(kTextBasisEventsNumber), 1,
                                              std::numeric_limits<std::int32_t>::max());
  }
  changed.maxIterationsNum = readWholeNumber(fuzzy[kIterationsId].getText(), shapeText(kTextIterations), 1,
                                             std::numeric_limits<std::int32_t>::max());
  const std::wstring precisionText = fuzzy[kPrecisionId].getText();
  // The number is read as a double and then narrowed to float, so the check below must look at the
  // float.
  const auto precision = static_cast<float>(readDecimalNumber(
      precisionText, shapeText(kTextPrecision), 0.0, std::numeric_limits<float>::max(), true));
  // A number above 0 so small that a float holds it as 0 would stop the optimisation at once.
  if (!(precision > 0.0f)) refuseEntry(shapeText(kTextPrecision), precisionText, L"enter a number above 0.");
  changed.maxOptimizationPrecision = precision;
  // Saved last, after every field has been read and checked.
  document->saveTrainingSettings(changed);
}

// Every choice is saved at once; false because no other item changes.
bool AlgorithmCfgController::OnChoiceChanged(const ComPtr<Dispatch>&) {
  save();
  return false;
}

bool AlgorithmCfgController::OnBoolChanged(const ComPtr<Dispatch>& item) {
  // Only the automatic flag affects another item; any other check box is just saved.
  if (uniqueIdOf(*item) != kAutomaticBasisId) {
    save();
    return false;
  }
  const bool automatic = itemNumber(*item) != 0;
  ComPtr<Dispatch> category = categoryOf(*item);
  // The count text is set before save because write reads the count from this field whenever the
  // flag is off. For example, with a stored 25: turning the flag on saves -1, and turning it off
  // again saves 40.
  if (!automatic) setStringText(*category, kBasisCountId, std::to_wstring(kProposedBasisCount));
  save();
  enableStringProperty(*category, kBasisCountId, !automatic);
  // True tells the caller that another item's state has changed.
  return true;
}

// Every text edit is saved at once; a refused value is handled by write's checks.
bool AlgorithmCfgController::OnStringChanged(const ComPtr<Dispatch>&) {
  save();
  return false;
}

}  // namespace orvane
