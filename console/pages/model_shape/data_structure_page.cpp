/*
 * Builds and saves the column-structure page. Populate sets up a split view: the upper property
 * list holds one check-box category per source column, and the lower list shows the checked ones
 * through ModelStructureCallback. fill reads the data source's fields and the document's model
 * columns, creates each category's 13 items at ids base + offset, and records their values with
 * savedValues. Every change handler goes through include, which enables items from the check and
 * the data type, and through saveAndShow, which runs save and then refreshes the lower list. write
 * turns the checked categories into a fresh ModelColumns, relying on the same id layout that fill
 * creates.
 */
#include "console/pages/model_shape/data_structure_page.h"

#include <array>
#include <limits>

#include "analysis/datasource/source_factory.h"
#include "console/pages/common/code_choices.h"
#include "console/pages/common/column_widths.h"
#include "console/pages/model_shape/model_shape_strings.h"
#include "console/pages/model_shape/model_structure_rows.h"
#include "console/pages/common/page_numbers.h"
#include "console/pages/common/page_items.h"
#include "console/pages/common/property_access.h"
#include "idl/orvane_dotfield.h"
#include "idl/orvane_gui.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/variant_arrays.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {
namespace {

using Page = ModelStructureController;

// The type code each data-type entry writes ("text (string)" writes text with smart strings).
constexpr std::array<std::int32_t, 6> kTypeCodes = {0x201, 0x101, 0x202, 0x102, 0x108, 0x108};
// Reading a stored type uses only the first five codes. Index 5 has the same code as index 4, so a
// column is shown as "text (string)" only through its useSmartStrings flag, never through its
// code.
constexpr std::array<std::int32_t, 5> kPlainTypeCodes = {0x201, 0x101, 0x202, 0x102, 0x108};

// Upper bound of the weight percent text. write divides the value it reads by 100, so a stored
// weight lies from 0 to 100.
constexpr double kMostWeightPercent = 10000.0;
// 1 << 20 is 1048576, the largest "ignore after length" that write accepts.
constexpr std::int32_t kLongestStringLength = 1 << 20;

// The ten string-setting offsets, 3 to 12. enableStringSettings walks them to switch these items
// as a group.
constexpr std::array<std::int32_t, 10> kStringOffsets = {
    Page::kDelimitersOffset,        Page::kSortPartsOffset,          Page::kCaseSensitiveOffset,
    Page::kMaxLengthOffset,         Page::kWholeOrderedOffset,       Page::kWholeUnorderedOffset,
    Page::kOrderedCoefficientOffset, Page::kOrderedWeightOffset,     Page::kUnorderedCoefficientOffset,
    Page::kUnorderedWeightOffset};

// Entry texts in index order 0 to 5. This order must match kTypeCodes and kStringTypeIndex, where
// index 5 is "text (string)".
std::vector<std::wstring> typeTexts() {
  return shapeTexts({kTextLongContinuous, kTextLongDiscrete, kTextFloatContinuous, kTextFloatDiscrete,
                     kTextTextDiscrete, kTextTextString});
}

// The entry a source column starts with, by its ADO type.
std::int32_t typeIndexOfAdoType(std::int32_t adoType) {
  // The first group of source types starts as entry 0, "long (continuous)". The second group
  // starts as entry 2, "float (continuous)". Any unlisted type starts as entry 4, "text
  // (discrete)".
  switch (adoType) {
    case 2: case 3: case 11: case 16: case 17: case 18: case 19: case 20: case 21:
      return 0;
    case 4: case 5: case 6: case 14: case 131: case 139: case -1:
      return 2;
    default:
      return 4;
  }
}

// The list's columns are at least as wide as the texts they usually hold, so that the type
// names and the settings summary read whole at any font size.
std::int32_t fittedWidth(ShapeText widthId, const std::wstring& widestText) {
  // The width resource is a number text, e.g. kTextNumberWidth's "30". A text that doesn't parse
  // falls back to 100, and fittedColumnWidth then widens the result to fit widestText.
  return fittedColumnWidth(parseWholeNumber(shapeText(widthId)).value_or(100), widestText);
}

// Sets the enabled state of all ten string items of the category whose items start at base. The
// two check items need the bool enable call; the others need the string one.
void enableStringSettings(Dispatch& category, std::int32_t base, bool on) {
  for (std::int32_t offset : kStringOffsets) {
    if (offset == Page::kSortPartsOffset || offset == Page::kCaseSensitiveOffset)
      enableBoolProperty(category, base + offset, on);
    else
      enableStringProperty(category, base + offset, on);
  }
}

// Takes every category by index from 0 to Count - 1, in list order, and keeps whatever getItemAt
// returns without a null check.
std::vector<ComPtr<Dispatch>> allCategories(Dispatch& categories) {
  std::vector<ComPtr<Dispatch>> all;
  const std::int32_t count = toInt32(getProperty(categories, L"Count"));
  for (std::int32_t i = 0; i < count; ++i) all.push_back(dispatchOf(callMethod(categories, L"getItemAt", {Variant(i)})));
  return all;
}

// Captions carry the kTextCategoryPrefix that fill prepends, so prefix + "Age" gives back "Age". A
// caption without the prefix is used whole.
std::wstring columnNameOf(Dispatch& category) {
  const std::wstring caption = toText(getProperty(category, L"name"));
  const std::wstring prefix = shapeText(kTextCategoryPrefix);
  return caption.starts_with(prefix) ? caption.substr(prefix.size()) : caption;
}

// The texts of a column's string settings: stored ones for a string column, else the defaults.
struct StringItems {
  std::wstring delimiters, maxLength, wholeOrdered, wholeUnordered, orderedCoefficient, orderedWeight,
      unorderedCoefficient, unorderedWeight;
  bool sorted = false, caseSensitive = false;
};

// With no model column, or a column not using smart strings, every text is the default and both
// checks are false. A column switched to "text (string)" therefore starts from the defaults.
StringItems stringItemsOf(const ColumnDefinition* column) {
  if (!column || !column->useSmartStrings)
    return {shapeText(kTextDefaultDelimiters), shapeText(kTextDefaultMaxLength),
            shapeText(kTextDefaultWholeOrderedCoefficient), shapeText(kTextDefaultWholeUnorderedCoefficient),
            shapeText(kTextDefaultOrderedCoefficient), shapeText(kTextDefaultOrderedWeight),
            shapeText(kTextDefaultUnorderedCoefficient), shapeText(kTextDefaultUnorderedWeight)};
  // Coefficient slots 0 and 1 are the ordered and unordered substrings, and slots 2 and 3 the
  // whole ordered and unordered string. Weight slots 0 and 1 are the ordered and unordered
  // substrings. write stores each text back into the same slot.
  return {column->stringDelimiters,
          std::to_wstring(column->maxLength),
          floatText(column->stringAlgorithmCoeffs[2]),
          floatText(column->stringAlgorithmCoeffs[3]),
          floatText(column->stringAlgorithmCoeffs[0]),
          floatText(column->stringAlgorithmWeights[0]),
          floatText(column->stringAlgorithmCoeffs[1]),
          floatText(column->stringAlgorithmWeights[1]),
          column->sortedParts,
          column->caseSensitive};
}

// Reads a substring coefficient or weight text as a number from 0 to 1, passing caption to
// readDecimalNumber as the field's name, and narrows the result to float.
float readFraction(const PropCategoryRef& items, std::int32_t id, ShapeText caption) {
  return static_cast<float>(readDecimalNumber(items[id].getText(), shapeText(caption), 0.0, 1.0));
}

}  // namespace

// Sets up the lower list first: its class, SetListEnable, then headers and widths for the five
// texts that fetchRow supplies. Then the upper pane gets its title, its Check All button and this
// controller as callback. The categories read by the lower list's data source are taken from
// propertyList() after attachList has been given the upper control.
void ModelStructureController::Populate(const ComPtr<Dispatch>& control) {
  putProperty(*control, L"lowerPaneCLSID", Variant(guidToBstr(kDotfieldViewClass.clsid)));
  columnView_ = dispatchOf(getProperty(*control, L"lowerControl"));
  callMethod(*columnView_, L"SetListEnable", {Variant(std::int32_t{1})});
  // Both checks on plus every default gives the longest default summary, which sizes the settings
  // column.
  const std::wstring widestSummary =
      stringSettingsSummary({shapeText(kTextDefaultDelimiters), true, true, shapeText(kTextDefaultMaxLength),
                             shapeText(kTextDefaultOrderedWeight), shapeText(kTextDefaultUnorderedWeight),
                             shapeText(kTextDefaultOrderedCoefficient), shapeText(kTextDefaultUnorderedCoefficient),
                             shapeText(kTextDefaultWholeOrderedCoefficient),
                             shapeText(kTextDefaultWholeUnorderedCoefficient)});
  // "999" sizes the number column for three-digit row numbers.
  std::vector<Variant> widths{Variant(fittedWidth(kTextNumberWidth, L"999")),
                              Variant(fittedWidth(kTextNameWidth, shapeText(kTextNameHeader))),
                              Variant(fittedWidth(kTextDataTypeWidth, shapeText(kTextFloatContinuous))),
                              Variant(fittedWidth(kTextWeightWidth, shapeText(kTextWeightHeader))),
                              Variant(fittedWidth(kTextStringSettingsWidth, widestSummary))};
  callMethod(*columnView_, L"setColumnHeaders",
             {makeVariantArrayFromStrings(shapeTexts({kTextNumberHeader, kTextNameHeader, kTextDataTypeHeader,
                                                      kTextWeightHeader, kTextStringSettingsHeader})),
              makeVariantArray(std::move(widths))});

  putProperty(*control, L"upperPaneCLSID", Variant(guidToBstr(kPropertyListClass.clsid)));
  ComPtr<Dispatch> decorator = dispatchOf(getProperty(*control, L"upperDecorator"));
  putProperty(*decorator, L"titleText", Variant(shapeText(kTextStructureTitle)));
  putProperty(*decorator, L"buttonCheckAll", Variant(std::int32_t{1}));
  // shared_from_this requires this controller to be owned by a shared_ptr before Populate runs.
  std::shared_ptr<SplitDecoratorCallback> self = std::static_pointer_cast<ModelStructureController>(shared_from_this());
  putProperty(*control, L"callbacks", Variant::fromDispatch(createSplitDecoratorObserver(self)));

  attachList(dispatchOf(getProperty(*control, L"upperControl")));
  ComPtr<Dispatch> categories = dispatchOf(getProperty(*propertyList(), L"categories"));
  // The lower list reads its rows straight from the category set, so after a change
  // refreshColumnView only has to call RefreshNow.
  putProperty(*columnView_, L"dataSource",
              Variant::fromDispatch(createTabularDataSource(std::make_shared<ModelStructureCallback>(categories))));
}

void ModelStructureController::fill(Dispatch& categories) {
  DataSourceDescription description;
  family_->configuration().loadDataSourceFor(description, true);
  ModelColumns columns;
  family_->configuration().document()->loadModelColumns(columns);
  const FieldDescriptors fields = getDataSourceFields(description);
  const std::wstring prefix = shapeText(kTextCategoryPrefix);

  // base is the category id and the origin of its item ids: 0, 13, 26 and so on. The third field's
  // data-type item is 27 and its weight item 28.
  std::int32_t base = 0;
  for (const FieldDescriptor& field : fields) {
    const bool included = columns.hasColumn(field.name);
    // A field counts as included when the model already has a column of its name. Only then is a
    // ColumnDefinition pointer taken; otherwise column stays null.
    const ColumnDefinition* column = included ? &columns[static_cast<std::size_t>(columns.columnIndex(field.name))] : nullptr;
    ComPtr<Dispatch> category = addCategory(categories, base, prefix + field.name);
    putProperty(*category, L"showCheckbox", Variant::fromBool(true));
    putProperty(*category, L"checked", Variant::fromBool(included));
    putProperty(*category, L"checkboxCaption", Variant(shapeText(kTextIncludeColumn)));

    // A field new to the model starts from its source type. A stored column overrides that: smart
    // strings force entry 5, and any other code is looked up among the five plain codes, with an
    // unlisted code getting a text of its own.
    CodeChoices type{typeTexts(), typeIndexOfAdoType(field.type.adoType)};
    if (column) {
      type = column->useSmartStrings
                 ? CodeChoices{typeTexts(), kStringTypeIndex}
                 : choicesForCode(typeTexts(), kPlainTypeCodes, column->type, unlistedCodeText(column->type));
    }
    // String items are enabled only for an included column at entry 5. Their values are still
    // written for every other column.
    const bool isString = included && type.selected == kStringTypeIndex;
    const StringItems strings = stringItemsOf(column);

    // The dummy item takes offset 0, so the real items start at base + 1. It stays disabled.
    addStringItem(*category, base + kDummyOffset, L"dummy", L"");
    enableStringProperty(*category, base + kDummyOffset, false);
    addChoiceItem(*category, base + kDataTypeOffset, shapeText(kTextDataType), type.texts, type.selected);
    enableChoiceProperty(*category, base + kDataTypeOffset, included);
    // The weight shows as a percent, so a stored 0.5 reads "50". A field new to the model shows
    // "0".
    addStringItem(*category, base + kWeightOffset, shapeText(kTextColumnWeight), column ? floatText(column->weight * 100.0f) : L"0");
    enableStringProperty(*category, base + kWeightOffset, included);
    addStringItem(*category, base + kDelimitersOffset, shapeText(kTextStringDelimiters), strings.delimiters);
    addBoolItem(*category, base + kSortPartsOffset, shapeText(kTextSortParts), strings.sorted, shapeText(kTextYes));
    addBoolItem(*category, base + kCaseSensitiveOffset, shapeText(kTextCaseSensitiveCaption), strings.caseSensitive,
                shapeText(kTextYes));
    addStringItem(*category, base + kMaxLengthOffset, shapeText(kTextIgnoreAfterLength), strings.maxLength);
    addStringItem(*category, base + kWholeOrderedOffset, shapeText(kTextWholeOrderedCoefficient), strings.wholeOrdered);
    addStringItem(*category, base + kWholeUnorderedOffset, shapeText(kTextWholeUnorderedCoefficient), strings.wholeUnordered);
    addStringItem(*category, base + kOrderedCoefficientOffset, shapeText(kTextOrderedCoefficient), strings.orderedCoefficient);
    addStringItem(*category, base + kOrderedWeightOffset, shapeText(kTextOrderedWeight), strings.orderedWeight);
    addStringItem(*category, base + kUnorderedCoefficientOffset, shapeText(kTextUnorderedCoefficient),
                  strings.unorderedCoefficient);
    addStringItem(*category, base + kUnorderedWeightOffset, shapeText(kTextUnorderedWeight), strings.unorderedWeight);
    enableStringSettings(*category, base, isString);

    // Records the check and items 1 to 12, skipping the dummy, so a restore can bring them back.
    // afterRestore then re-applies the enabled states.
    savedValues().rememberCheck(categories, base);
    for (std::int32_t offset = kDataTypeOffset; offset < kIdsPerColumn; ++offset)
      savedValues().remember(categories, base, base + offset);
    base += kIdsPerColumn;
  }

  // Model columns absent from the source's fields are joined as "A, B". write builds columns only
  // from categories, and categories exist only for source fields, so these columns are not written
  // back.
  std::wstring missing;
  for (const ColumnDefinition& column : columns) {
    if (fields.indexOf(column.name) >= 0) continue;
    missing += (missing.empty() ? L"" : L", ") + column.name;
  }
  if (!missing.empty()) {
    userDialogs().showMessage(nullptr, MessageIcon::Warning, shapeText(kTextDataStructure),
                              L"The data source no longer has the model column(s) " + missing +
                                  L". The next change on this page removes them from the model.",
                              Modality::Application);
  }
}

// Takes base from the category's id and enables the data type and weight items by the check. The
// string items are enabled only when the column is included and its entry is 5. The category is
// expanded either way. Callers that refresh afterwards pass refresh as false.
void ModelStructureController::include(Dispatch& category, bool included, bool refresh) {
  const std::int32_t base = uniqueIdOf(category);
  enableChoiceProperty(category, base + kDataTypeOffset, included);
  enableStringProperty(category, base + kWeightOffset, included);
  const PropCategoryRef items{ComPtr<Dispatch>(&category)};
  // A column taken in with no weight counts fully.
  if (included && parseDecimalNumber(items[base + kWeightOffset].getText()) == 0.0)
    setStringText(category, base + kWeightOffset, L"100");
  enableStringSettings(category, base, included && items[base + kDataTypeOffset].getInteger() == kStringTypeIndex);
  callMethod(category, L"expand");
  if (refresh) refreshColumnView();
}

// Runs include once per category, passing false so the lower list is not refreshed for each one.
void ModelStructureController::afterRestore(Dispatch& categories) {
  // The columns' string settings follow their restored checks.
  for (const ComPtr<Dispatch>& category : allCategories(categories))
    include(*category, toBool(getProperty(*category, L"checked")), false);
}

// Rebuilds the model's columns from scratch: only checked categories become columns, in category
// order. Unchecked columns, and model columns without a category, are left out of the saved list.
// saveModelColumns runs only after every checked category has been read, so a read that throws
// leaves the document's columns as they were.
void ModelStructureController::write(Dispatch& categories) {
  SerializerPtr document = family_->configuration().document();
  ModelColumns stored;
  document->loadModelColumns(stored);
  TrainingSettings training;
  document->loadTrainingSettings(training);

  ModelColumns columns;
  for (const ComPtr<Dispatch>& category : allCategories(categories)) {
    if (!toBool(getProperty(*category, L"checked"))) continue;
    const std::int32_t base = uniqueIdOf(*category);
    const PropCategoryRef items(category);
    ColumnDefinition column;
    column.name = columnNameOf(*category);
    const std::int32_t typeIndex = items[base + kDataTypeOffset].getInteger();
    // A column not yet in the model passes 0 as its stored type to codeOfChoice.
    const std::int32_t storedType =
        stored.hasColumn(column.name) ? stored[static_cast<std::size_t>(stored.columnIndex(column.name))].type : 0;
    column.type = codeOfChoice(kTypeCodes, typeIndex, storedType);
    // The percent text is limited to 0..kMostWeightPercent and divided by 100. For example, "250"
    // stores 2.5 and "100" stores 1.
    column.weight = static_cast<float>(
        readDecimalNumber(items[base + kWeightOffset].getText(), shapeText(kTextColumnWeight), 0.0, kMostWeightPercent) /
        100.0);
    // These two values are fixed for every column this page writes, whatever the stored column
    // had.
    column.discreteAlgorithm = 1;
    column.rangeNumber = 0;
    column.useSmartStrings = typeIndex == kStringTypeIndex;
    // Only a string column reads the string items. For any other type these fields stay as a
    // default-constructed ColumnDefinition has them.
    if (column.useSmartStrings) {
      column.stringDelimiters = items[base + kDelimitersOffset].getText();
      column.sortedParts = items[base + kSortPartsOffset].getBool();
      column.caseSensitive = items[base + kCaseSensitiveOffset].getBool();
      column.maxLength = readWholeNumber(items[base + kMaxLengthOffset].getText(), shapeText(kTextIgnoreAfterLength), 1,
                                         kLongestStringLength);
      column.stringAlgorithmWeights[0] = readFraction(items, base + kOrderedWeightOffset, kTextOrderedWeight);
      column.stringAlgorithmWeights[1] = readFraction(items, base + kUnorderedWeightOffset, kTextUnorderedWeight);
      column.stringAlgorithmCoeffs[0] = readFraction(items, base + kOrderedCoefficientOffset, kTextOrderedCoefficient);
      column.stringAlgorithmCoeffs[1] = readFraction(items, base + kUnorderedCoefficientOffset, kTextUnorderedCoefficient);
      column.stringAlgorithmCoeffs[2] = readFraction(items, base + kWholeOrderedOffset, kTextWholeOrderedCoefficient);
      column.stringAlgorithmCoeffs[3] = readFraction(items, base + kWholeUnorderedOffset, kTextWholeUnorderedCoefficient);
    }
    column.kindFactor = defaultKindFactor(column.type);
    // sigmaPower comes from the training settings' discrete or numeric power, chosen by the
    // column's kind, so every save resets it.
    column.sigmaPower = column.isDiscrete() ? training.discretePower : training.numericPower;
    columns.push_back(std::move(column));
  }
  document->saveModelColumns(columns);
}

// Does nothing until Populate has set columnView_.
void ModelStructureController::refreshColumnView() {
  if (columnView_) callMethod(*columnView_, L"RefreshNow");
}

// If save throws, the lower list is still refreshed before the exception reaches the caller, so
// the list shows the categories as they stand.
void ModelStructureController::saveAndShow() {
  try {
    save();
  } catch (...) {
    refreshColumnView();
    throw;
  }
  refreshColumnView();
}

bool ModelStructureController::OnCategoryChanged(const ComPtr<Dispatch>& category) {
  // include skips the refresh here because saveAndShow refreshes right after.
  include(*category, toBool(getProperty(*category, L"checked")), false);
  saveAndShow();
  return true;
}

bool ModelStructureController::OnChoiceChanged(const ComPtr<Dispatch>& item) {
  // Saves first; if that throws, the string items keep their old enabled state. Only a data-type
  // item then switches them: id % 13 == 1 marks such an item, and id - 1 is its base, so id 27
  // gives base 26. Returns true only for a data-type item.
  saveAndShow();
  const std::int32_t id = uniqueIdOf(*item);
  const bool isDataType = id % kIdsPerColumn == kDataTypeOffset;
  if (isDataType) enableStringSettings(*categoryOf(*item), id - kDataTypeOffset, itemNumber(*item) == kStringTypeIndex);
  return isDataType;
}

bool ModelStructureController::OnBoolChanged(const ComPtr<Dispatch>&) {
  saveAndShow();
  return false;
}

bool ModelStructureController::OnStringChanged(const ComPtr<Dispatch>&) {
  saveAndShow();
  return false;
}

// Sets every category's check to nextCheckAll_ and saves. The property list is refreshed even when
// the save throws. nextCheckAll_ flips only after a save that returns, so after a failed save the
// next press applies the same check state again.
void ModelStructureController::onButtonClicked(std::int32_t, bool) {
  const ComPtr<Dispatch> categoriesObject = dispatchOf(getProperty(*propertyList(), L"categories"));
  Dispatch& categories = *categoriesObject;
  for (const ComPtr<Dispatch>& category : allCategories(categories)) {
    putProperty(*category, L"checked", Variant::fromBool(nextCheckAll_));
    include(*category, nextCheckAll_, false);
  }
  try {
    saveAndShow();
  } catch (...) {
    callMethod(*propertyList(), L"RefreshNow");
    throw;
  }
  callMethod(*propertyList(), L"RefreshNow");
  nextCheckAll_ = !nextCheckAll_;
}

}  // namespace orvane
