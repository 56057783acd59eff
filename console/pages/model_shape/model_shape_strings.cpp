/*
 * Holds the English texts of the model-shape pages, keyed by ShapeText ids, and returns them by
 * id. The table is registered by the first lookup and stays registered while the module is loaded.
 * shapeText, shapeTexts and formatShapeText all go through that step, so callers need no setup
 * call. Column widths and default setting values are kept as texts too, and the pages that use
 * them parse them, e.g. fittedWidth parses "30" and stringItemsOf shows "1024" as typed.
 */
#include "console/pages/model_shape/model_shape_strings.h"

#include "platform/win32/string_resources.h"

namespace orvane {
namespace {

// kTextCategoryPrefix is a single space: fill puts it before every category caption, and the page
// and the row code strip it again to get the column name. kTextDefaultDelimiters is a slash
// followed by a backslash. The width texts are pixel-style numbers that fittedWidth parses, with
// 100 used when a text doesn't parse.
constexpr StringResource kModelShapeStrings[] = {
    {kTextDataCompiler, L"Data Compiler"},
    {kTextDataStructure, L"Data Structure"},
    {kTextAlgorithm, L"Algorithm"},
    {kTextRules, L"Rules"},
    {kTextUnexpectedError, L"Unexpected error."},
    {kTextNameHeader, L"Name"},
    {kTextDataTypeHeader, L"Data Type"},
    {kTextNumberHeader, L"#"},
    {kTextWeightHeader, L"Weight"},
    {kTextSort, L"sort"},
    {kTextWeights, L"Weights"},
    {kTextCoeffs, L"Coeffs"},
    {kTextNumberWidth, L"30"},
    {kTextNameWidth, L"130"},
    {kTextDataTypeWidth, L"100"},
    {kTextWeightWidth, L"50"},
    {kTextIncludeColumn, L"Include this column in the model"},
    {kTextCategoryPrefix, L" "},
    {kTextNo, L"No"},
    {kTextYes, L"Yes"},
    {kTextDataType, L"Data Type"},
    {kTextLongContinuous, L"long (continuous)"},
    {kTextLongDiscrete, L"long (descrete)"},
    {kTextFloatContinuous, L"float (continuous)"},
    {kTextFloatDiscrete, L"float (descrete)"},
    {kTextTextDiscrete, L"text (discrete)"},
    {kTextColumnWeight, L"Column Weight"},
    {kTextTextString, L"text (string)"},
    {kTextStringDelimiters, L"String Delimiters"},
    {kTextSortParts, L"Sort parts of the string"},
    {kTextCaseSensitiveCaption, L"Substring comparison is case-sensitive"},
    {kTextIgnoreAfterLength, L"Ignore characters after this length "},
    {kTextOrderedWeight, L"Ordered substrings weight"},
    {kTextUnorderedWeight, L"Unordered substrings weight"},
    {kTextOrderedCoefficient, L"Ordered substrings coefficient"},
    {kTextUnorderedCoefficient, L"Unordered substrings coefficient"},
    {kTextWholeOrderedCoefficient, L"Whole ordered string coefficient"},
    {kTextWholeUnorderedCoefficient, L"Whole unordered string coefficient"},
    {kTextStringSettingsHeader, L"String Algorithm Settings"},
    {kTextStringSettingsWidth, L"305"},
    {kTextDefaultDelimiters, L"/\\"},
    {kTextDefaultMaxLength, L"1024"},
    {kTextDefaultOrderedWeight, L"0.35"},
    {kTextDefaultUnorderedWeight, L"0.35"},
    {kTextDefaultOrderedCoefficient, L"0.9"},
    {kTextDefaultUnorderedCoefficient, L"0.1"},
    {kTextDefaultWholeUnorderedCoefficient, L"0.0"},
    {kTextCaseSensitive, L"case-sensitive"},
    {kTextMaxLength, L"max-length"},
    {kTextNoSourceMessage,
     L"Please specify a valid Data Source for this model. Please select the \"Data Sources\" node for this model "
     L"and choose a database or file."},
    {kTextNoSourceCaption, L"The Data Source for the Model is not defined"},
    {kTextSequenceUsage, L"Sequence Usage"},
    {kTextSequenceLength, L"Sequence length"},
    {kTextSingleEvent, L"Single event"},
    {kTextEventsTemplate, L"%1!d! events"},
    {kTextMinimumSeconds, L"Minimum seconds between events"},
    {kTextMaximumSeconds, L"Maximum seconds between events"},
    {kTextTimeColumn, L"Time column"},
    {kTextSequenceGrouping, L"Sequence Grouping"},
    {kTextGroupingPrompt, L"select grouping column or leave blank"},
    {kTextFirstGrouping, L"First Grouping column"},
    {kTextSecondGrouping, L"Second Grouping column"},
    {kTextThirdGrouping, L"Third Grouping column"},
    {kTextKernel, L"Kernel"},
    {kTextKernelType, L"Kernel type"},
    {kTextSmartMultiplicative, L"Smart Multiplicative"},
    {kTextNormalisedAdditive, L"Normalized Additive"},
    {kTextMultiplicative, L"Multiplicative"},
    {kTextAdditive, L"Additive"},
    {kTextKernelVariety, L"Sequenced Kernel Variety"},
    {kTextGauss, L"Gauss"},
    {kTextAdvancedKernel, L"Advanced Kernel Properties"},
    {kTextNumericCoefficient, L"Numeric Columns Normalization Coefficient"},
    {kTextDiscreteCoefficient, L"Discrete Columns Normalization Coefficient"},
    {kTextDefaultWholeOrderedCoefficient, L"0.0"},
    {kTextAlgorithmSettings, L"Algorithm Settings"},
    {kTextFuzzySettings, L"Fuzzy optimization settings"},
    {kTextAlgorithmType, L"Algorithm Type"},
    {kTextPrincipalEvents, L"Principal Events"},
    {kTextFuzzy, L"Fuzzy"},
    {kTextAutomaticBasis, L"Automatically choose the number of Basis Events"},
    {kTextBasisEventsNumber, L"Basis Events number"},
    {kTextIterations, L"Number of iterations"},
    {kTextPrecision, L"Optimization precision"},
    {kTextReclassifiedEvents, L"Reclassified Events"},
    {kTextStructureTitle,
     L"          Check the columns for the Model and specify their types, weight and other attributes"},
    {kTextClusterName, L"Cluster Name"},
    {kTextRuleDisabled, L"Disabled"},
    {kTextMembership, L"Membership"},
    {kTextRuleName, L"Name"},
    {kTextPriority, L"Priority"},
    {kTextDisabledHeader, L"Disabled"},
    {kTextDetails, L"Details"},
    {kTextRuleNameWidth, L"120"},
    {kTextPriorityWidth, L"60"},
    {kTextDisabledWidth, L"60"},
    {kTextDetailsWidth, L"290"},
    {kTextMembershipWidth, L"75"},
    {kTextRuleEnabled, L"Enabled"},
    {kTextCreateRule, L"Create rule"},
    {kTextDeleteRules, L"Delete rule(s)"},
    {kTextEnableRules, L"Enable rule(s)"},
    {kTextDisableRules, L"Disable rule(s)"},
    {kTextProperties, L"Properties"},
    {kTextNewRule, L"New Rule"},
    {kTextPowerOne, L"1"},
    {kTextPowerTwo, L"2"},
    {kTextPowerThree, L"3"},
    {kTextPowerFour, L"4"},
    {kTextRemove, L"Remove"},
    {kTextUseOrdering, L"Use ordering facility of the Data Source Provider"},
    {kTextMaximumRowSpread, L"Maximum row spread of a sequence"},
    {kTextNoTimeColumn, L"Do not restrict sequence length by date"},
    {kTextNullValue, L"<NULL>"},
    {kTextAdvanced, L"Advanced"},
    {kTextPriors, L"Priors"},
};

// Registered for as long as the module is loaded.
void registerTable() { static const StringTableRegistration registration(kModelShapeStrings); }

}  // namespace

// Registers the table before each lookup. The registration is a function-local static, so only the
// first call builds it, and C++ makes that one-time construction happen once even under concurrent
// calls. Later calls only pass its guard before loading the text by id.
std::wstring shapeText(ShapeText id) {
  registerTable();
  return loadResourceString(id);
}

// Texts come out in the order of the ids given. For example, typeTexts gets the six data-type
// entries in index order 0 to 5, which the page's type codes and kStringTypeIndex rely on. The
// reserve sizes the vector once for all of them.
std::vector<std::wstring> shapeTexts(std::initializer_list<ShapeText> ids) {
  std::vector<std::wstring> texts;
  texts.reserve(ids.size());
  for (ShapeText id : ids) texts.push_back(shapeText(id));
  return texts;
}

// Looks the template up through shapeText, so registration happens here too. The template's
// placeholders, such as the %1!d! of kTextEventsTemplate, are left to formatMessage, which is
// given the inserts as they are.
std::wstring formatShapeText(ShapeText id, const std::vector<std::wstring>& inserts) {
  return formatMessage(shapeText(id), inserts);
}

}  // namespace orvane
