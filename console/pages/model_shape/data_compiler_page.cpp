/*
 * Fills the Data Compiler page from the family's SequenceSettings, its TrainingSettings and the
 * training source's column list. It writes the page back into both settings records and into the
 * sigmaPower of every model column. fill lays out four categories and enables or hides the
 * sequence-only items by whether sequences are used. It also records the index of the
 * no-time-column entry in noTimeColumnIndex_ for write, and ends by remembering every editable
 * item's text. write reloads the stored settings, replaces the page's fields and saves the three
 * records last. Each change handler saves first; the length choice and the ordering flag then
 * switch the items that depend on them.
 */
#include "console/pages/model_shape/data_compiler_page.h"

#include <array>
#include <limits>

#include "analysis/datasource/source_factory.h"
#include "console/pages/common/code_choices.h"
#include "console/pages/common/item_values.h"
#include "console/pages/model_shape/model_shape_strings.h"
#include "console/pages/common/page_numbers.h"
#include "console/pages/common/period_defaults.h"
#include "console/pages/common/page_items.h"
#include "console/pages/common/property_access.h"
#include "platform/com/call_by_name.h"

namespace orvane {
namespace {

using Page = DataCompilingController;

// Code tables: the stored code of each entry, in entry order.
constexpr std::array<std::int32_t, 4> kKernelAlgorithmCodes = {1, 3, 0, 2};
// Numeric powers are stored as their entry index, so entry 2 stores code 2.
constexpr std::array<std::int32_t, 4> kNumericPowerCodes = {0, 1, 2, 3};
// Discrete powers use their own codes: entry 0 stores 10 and entry 1 stores 0.
constexpr std::array<std::int32_t, 4> kDiscretePowerCodes = {10, 0, 11, 1};

// What the seconds items show while single events are analysed.
constexpr const wchar_t* kSingleEventMinimumText = L"0";
constexpr const wchar_t* kSingleEventMaximumText = L"86400";

// The three grouping items in order; write appends the selected columns in this order.
constexpr std::array<std::int32_t, 3> kGroupingIds = {Page::kFirstGroupingId, Page::kSecondGroupingId,
                                                      Page::kThirdGroupingId};

// Sequences count as used only when they are not marked trivial and are longer than one event. A
// maxLength of 1, or isTrivial set with any length, means single events.
bool sequencesUsed(const SequenceSettings& settings) { return !settings.isTrivial && settings.maxLength > 1; }

// Entry i stands for a length of i+1: entry 0 is a single event, and entries 1 to 15 are 2 to 16
// events.
std::vector<std::wstring> sequenceLengthTexts() {
  std::vector<std::wstring> texts{shapeText(kTextSingleEvent)};
  for (std::int32_t length = 2; length <= Page::kLongestListedSequence; ++length)
    texts.push_back(formatShapeText(kTextEventsTemplate, {std::to_wstring(length)}));
  return texts;
}

std::vector<std::wstring> powerTexts() { return shapeTexts({kTextPowerOne, kTextPowerTwo, kTextPowerThree, kTextPowerFour}); }

FieldDescriptors trainingColumns(ModelFamily& family) {
  DataSourceDescription description;
  family.configuration().loadDataSourceFor(description, true);
  return getDataSourceFields(description);
}

}  // namespace

void DataCompilingController::fill(Dispatch& categories) {
  SerializerPtr document = family_->configuration().document();
  SequenceSettings sequence;
  document->loadSequenceSettings(sequence);
  TrainingSettings training;
  document->loadTrainingSettings(training);
  const FieldDescriptors columns = trainingColumns(*family_);
  const bool used = sequencesUsed(sequence);

  ComPtr<Dispatch> usage = addCategory(categories, kSequenceCategory, shapeText(kTextSequenceUsage));
  std::vector<std::wstring> lengths = sequenceLengthTexts();
  // A stored length of 5 selects entry 4; single events select entry 0.
  std::int32_t lengthIndex = used ? sequence.maxLength - 1 : 0;
  // A stored length above 16, say 20, gets an extra entry at index 16 labelled with 20. write
  // keeps the stored length for that index.
  if (used && sequence.maxLength > kLongestListedSequence) {
    lengthIndex = static_cast<std::int32_t>(lengths.size());
    lengths.push_back(formatShapeText(kTextEventsTemplate, {std::to_wstring(sequence.maxLength)}));
  }
  addChoiceItem(*usage, kSequenceLengthId, shapeText(kTextSequenceLength), lengths, lengthIndex);
  // Single events show fixed texts in the disabled seconds fields instead of the stored values.
  addIntegerItem(*usage, kMinimumSecondsId, shapeText(kTextMinimumSeconds),
                 used ? std::to_wstring(sequence.minimalSecondsBetweenEvents) : kSingleEventMinimumText);
  addIntegerItem(*usage, kMaximumSecondsId, shapeText(kTextMaximumSeconds),
                 used ? std::to_wstring(sequence.maximalSecondsBetweenEvents) : kSingleEventMaximumText);

  std::vector<std::wstring> names;
  std::int32_t timeIndex = -1;
  for (const FieldDescriptor& column : columns) {
    names.push_back(column.name);
    // With no stored time column, the first date-time column is preselected. For example, with
    // columns Id, Start and End where Start and End are date-times, index 1 is selected.
    if (timeIndex < 0 && sequence.timeColumnName.empty() && isDateTimeFieldType(column.type.adoType))
      timeIndex = static_cast<std::int32_t>(names.size()) - 1;
  }
  // A stored name overrides that choice; a name the source lacks gives a negative index and falls
  // through to the extra entry below.
  if (!sequence.timeColumnName.empty()) timeIndex = columns.indexOf(sequence.timeColumnName);
  std::vector<std::wstring> timeChoices = names;
  // Reset on every fill so an index from an earlier fill cannot carry over.
  noTimeColumnIndex_ = -1;
  if (timeIndex < 0) {
    timeChoices.push_back(shapeText(kTextNoTimeColumn));
    // The extra entry exists only when no column is selected; otherwise noTimeColumnIndex_ stays
    // -1.
    timeIndex = noTimeColumnIndex_ = static_cast<std::int32_t>(timeChoices.size()) - 1;
  }
  addChoiceItem(*usage, kTimeColumnId, shapeText(kTextTimeColumn), timeChoices, timeIndex);
  for (std::int32_t id : {kMinimumSecondsId, kMaximumSecondsId}) enableStringProperty(*usage, id, used);
  enableChoiceProperty(*usage, kTimeColumnId, used);

  ComPtr<Dispatch> grouping = addCategory(categories, kGroupingCategory, shapeText(kTextSequenceGrouping));
  // Each grouping list starts with the prompt at entry 0, so column i appears as entry i+1.
  std::vector<std::wstring> groupingChoices{shapeText(kTextGroupingPrompt)};
  groupingChoices.insert(groupingChoices.end(), names.begin(), names.end());
  addChoiceItem(*grouping, kGroupingPlaceholderId, shapeText(kTextFirstGrouping), groupingChoices, 0);
  enableChoiceProperty(*grouping, kGroupingPlaceholderId, false);
  const std::array<ShapeText, 3> groupingCaptions = {kTextFirstGrouping, kTextSecondGrouping, kTextThirdGrouping};
  for (std::size_t n = 0; n < kGroupingIds.size(); ++n) {
    // A slot past the stored list, or a name the source lacks, gives -1 and so entry 0, the
    // prompt. A stored grouping of one column found at index 2 selects entry 3 for the first item
    // and the prompt for the other two.
    const std::int32_t at = n < sequence.groupingColumns.size() ? columns.indexOf(sequence.groupingColumns[n]) : -1;
    addChoiceItem(*grouping, kGroupingIds[n], shapeText(groupingCaptions[n]), groupingChoices, at + 1);
  }
  addBoolItem(*grouping, kUseSortingId, shapeText(kTextUseOrdering), sequence.useDataSorting, shapeText(kTextYes));
  addIntegerItem(*grouping, kRowSpreadId, shapeText(kTextMaximumRowSpread),
                 sequence.maximalRowSpread > 0 ? std::to_wstring(sequence.maximalRowSpread) : std::wstring());
  // The row spread can be edited only while data sorting is off.
  enableStringProperty(*grouping, kRowSpreadId, !sequence.useDataSorting);
  // The whole grouping category is hidden for single events.
  putProperty(*grouping, L"Visible", Variant::fromBool(used));

  // The variety shows the stored code whether or not sequences are used: the kernel of single
  // events depends on it too, so it is never replaced behind the user's back.
  ComPtr<Dispatch> kernel = addCategory(categories, kKernelCategory, shapeText(kTextKernel));
  // A single fixed entry, which write never reads.
  addChoiceItem(*kernel, kKernelTypeId, shapeText(kTextKernelType), {shapeText(kTextGauss)}, 0);
  const CodeChoices variety = choicesForCode(
      shapeTexts({kTextSmartMultiplicative, kTextNormalisedAdditive, kTextMultiplicative, kTextAdditive}),
      kKernelAlgorithmCodes, training.kernelAlgorithm, unlistedCodeText(training.kernelAlgorithm));
  addChoiceItem(*kernel, kKernelVarietyId, shapeText(kTextKernelVariety), variety.texts, variety.selected);
  enableChoiceProperty(*kernel, kKernelVarietyId, used);

  ComPtr<Dispatch> advanced = addCategory(categories, kAdvancedKernelCategory, shapeText(kTextAdvancedKernel));
  const CodeChoices numeric = choicesForCode(powerTexts(), kNumericPowerCodes, training.numericPower,
                                             unlistedCodeText(training.numericPower));
  addChoiceItem(*advanced, kNumericPowerId, shapeText(kTextNumericCoefficient), numeric.texts, numeric.selected);
  const CodeChoices discrete = choicesForCode(powerTexts(), kDiscretePowerCodes, training.discretePower,
                                              unlistedCodeText(training.discretePower));
  addChoiceItem(*advanced, kDiscretePowerId, shapeText(kTextDiscreteCoefficient), discrete.texts, discrete.selected);

  // Only editable items are remembered; the grouping placeholder and the kernel type are not.
  for (std::int32_t id : {kSequenceLengthId, kMinimumSecondsId, kMaximumSecondsId, kTimeColumnId})
    savedValues().remember(categories, kSequenceCategory, id);
  for (std::int32_t id : {kFirstGroupingId, kSecondGroupingId, kThirdGroupingId, kUseSortingId, kRowSpreadId})
    savedValues().remember(categories, kGroupingCategory, id);
  savedValues().remember(categories, kKernelCategory, kKernelVarietyId);
  for (std::int32_t id : {kNumericPowerId, kDiscretePowerId}) savedValues().remember(categories, kAdvancedKernelCategory, id);
}

void DataCompilingController::write(Dispatch& categories) {
  const PropCategoryRef usage(findCategory(categories, kSequenceCategory));
  const PropCategoryRef grouping(findCategory(categories, kGroupingCategory));
  const PropCategoryRef kernel(findCategory(categories, kKernelCategory));
  const PropCategoryRef advanced(findCategory(categories, kAdvancedKernelCategory));

  SerializerPtr document = family_->configuration().document();
  SequenceSettings stored;
  document->loadSequenceSettings(stored);
  TrainingSettings training;
  document->loadTrainingSettings(training);

  SequenceSettings sequence = stored;
  // Cleared so that single events save an empty grouping list and sequences rebuild it from the
  // choices.
  sequence.groupingColumns.clear();

  const std::int32_t lengthIndex = usage[kSequenceLengthId].getInteger();
  // An index below 16 means a length of index+1, so index 0 gives 1, a trivial sequence. Index 16
  // is the extra entry for a stored longer length, which is kept.
  sequence.maxLength = lengthIndex < kLongestListedSequence ? lengthIndex + 1 : stored.maxLength;
  sequence.isTrivial = sequence.maxLength <= 1;
  // Cleared so that single events save no time column; their seconds, spread and sorting keep the
  // stored values.
  sequence.timeColumnName.clear();
  if (!sequence.isTrivial) {
    // "Do not restrict sequence length by date" saves no time column, also when it stands for a
    // stored column the source no longer has: the page saves what it shows.
    const std::int32_t timeIndex = usage[kTimeColumnId].getInteger();
    // When the list has no such entry, noTimeColumnIndex_ is -1 and every selection is a column
    // name.
    if (noTimeColumnIndex_ < 0 || timeIndex != noTimeColumnIndex_) sequence.timeColumnName = usage[kTimeColumnId].getText();
    constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
    const std::wstring minimumText = usage[kMinimumSecondsId].getText();
    sequence.minimalSecondsBetweenEvents = readWholeNumber(minimumText, shapeText(kTextMinimumSeconds), 0, kMost);
    sequence.maximalSecondsBetweenEvents =
        readWholeNumber(usage[kMaximumSecondsId].getText(), shapeText(kTextMaximumSeconds), 0, kMost);
    // A minimum of 60 with a maximum of 30 is refused, and the message names the 30.
    if (sequence.minimalSecondsBetweenEvents > sequence.maximalSecondsBetweenEvents)
      refuseEntry(shapeText(kTextMinimumSeconds), minimumText,
                  L"the minimum must not exceed the maximum of " +
                      std::to_wstring(sequence.maximalSecondsBetweenEvents) + L" seconds.");
    const std::wstring spreadText = grouping[kRowSpreadId].getText();
    // A blank or whitespace-only spread means no limit and is stored as 0.
    const bool noSpread = spreadText.find_first_not_of(L" \t") == std::wstring::npos;
    sequence.maximalRowSpread = noSpread ? 0 : readWholeNumber(spreadText, shapeText(kTextMaximumRowSpread), 0, kMost);
    sequence.useDataSorting = grouping[kUseSortingId].getBool();
    for (std::int32_t id : kGroupingIds)
      if (grouping[id].getInteger() > 0) sequence.groupingColumns.push_back(grouping[id].getText());
  }
  // kernelVariety is set to 1 on every save, whatever it held before.
  training.kernelVariety = 1;
  // As with the powers below, the stored code is the fallback, so an unlisted code's extra entry
  // saves it back unchanged.
  training.kernelAlgorithm = codeOfChoice(kKernelAlgorithmCodes, kernel[kKernelVarietyId].getInteger(), training.kernelAlgorithm);
  training.numericPower = codeOfChoice(kNumericPowerCodes, advanced[kNumericPowerId].getInteger(), training.numericPower);
  training.discretePower = codeOfChoice(kDiscretePowerCodes, advanced[kDiscretePowerId].getInteger(), training.discretePower);

  ModelColumns columns;
  document->loadModelColumns(columns);
  // Every model column's sigmaPower follows the page's power for its kind, discrete or numeric.
  for (ColumnDefinition& column : columns)
    column.sigmaPower = column.isDiscrete() ? training.discretePower : training.numericPower;

  // All three records are saved together, only after every field has been read and checked.
  document->saveSequenceSettings(sequence);
  document->saveTrainingSettings(training);
  document->saveModelColumns(columns);
}

bool DataCompilingController::OnChoiceChanged(const ComPtr<Dispatch>& item) {
  save();
  const bool lengthChanged = uniqueIdOf(*item) == kSequenceLengthId;
  if (lengthChanged) {
    // Entry 0 is a single event, so any later entry turns the sequence items on.
    const bool used = itemNumber(*item) > 0;
    ComPtr<Dispatch> usage = categoryOf(*item);
    for (std::int32_t id : {kMinimumSecondsId, kMaximumSecondsId}) enableStringProperty(*usage, id, used);
    enableChoiceProperty(*usage, kTimeColumnId, used);
    // The categories object is reached through the usage category's parent, because the handler is
    // given only the item.
    const ComPtr<Dispatch> categoriesObject = dispatchOf(getProperty(*usage, L"parent"));
    Dispatch& categories = *categoriesObject;
    putProperty(*findCategory(categories, kGroupingCategory), L"Visible", Variant::fromBool(used));
    enableChoiceProperty(*findCategory(categories, kKernelCategory), kKernelVarietyId, used);
  }
  // True only for the length choice, the only choice that changes other items.
  return lengthChanged;
}

bool DataCompilingController::OnBoolChanged(const ComPtr<Dispatch>& item) {
  save();
  if (uniqueIdOf(*item) != kUseSortingId) return false;
  // The row spread is enabled while sorting is off, which is a value of 0.
  enableStringProperty(*categoryOf(*item), kRowSpreadId, itemNumber(*item) == 0);
  return true;
}

// Every text edit is saved at once; no other item changes.
bool DataCompilingController::OnStringChanged(const ComPtr<Dispatch>&) {
  save();
  return false;
}

}  // namespace orvane
