/*
 * Gathers the columns a filter condition may name and converts values between what the user types
 * and filter text. collectFilterColumns reads the training source's fields when one loads and is
 * wanted; otherwise it types each model column from its type code. In both cases it drops date and
 * time fields. quoteFilterValue and stripFilterQuotes use the local helpers to trim text and to
 * tell bare numbers from text.
 */
#include "console/pages/filter/filter_columns.h"

#include "analysis/base/model_columns.h"
#include "analysis/datasource/source_factory.h"
#include "analysis/filter/filter_text_quoting.h"
#include "analysis/store/family_config.h"
#include "console/pages/common/period_defaults.h"

namespace orvane {
namespace {

constexpr std::int32_t kTypeCodeLowBits = 0xFF;

bool isTextType(std::int32_t adoType) {
  switch (adoType) {
    case 8:    // BSTR
    case 129:  // char
    case 130:  // wide char
    case 200:  // varchar
    case 201:  // long varchar
    case 202:  // wide varchar
    case 203:  // long wide varchar
      return true;
    default:
      return false;
  }
}

std::wstring trimmed(const std::wstring& text) {
  const std::size_t first = text.find_first_not_of(L" \t\r\n");
  if (first == std::wstring::npos) return {};
  return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

bool isPlainNumber(const std::wstring& text) {
  // A single leading sign is skipped. "+1.5", "-3" and ".5" pass, while "1.2.3", "1e5", "-" and ""
  // fail: a second point or any other character ends the scan, and at least one digit is required.
  std::size_t at = (!text.empty() && (text[0] == L'-' || text[0] == L'+')) ? 1 : 0;
  bool digits = false;
  bool point = false;
  for (; at < text.size(); ++at) {
    if (text[at] >= L'0' && text[at] <= L'9') {
      digits = true;
    } else if (text[at] == L'.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

}  // namespace

FieldDescriptors collectFilterColumns(ModelFamilyConfig& config, const ModelColumns& columns, bool modelColumnsOnly) {
  FieldDescriptors fields;
  DataSourceDescription source;
  // With modelColumnsOnly set, the model columns are used even when a data source is configured.
  if (!modelColumnsOnly && config.loadDataSourceFor(source, true).first) {
    fields = getDataSourceFields(source);
  } else {
    for (const ColumnDefinition& column : columns) {
      // Only the low byte of the type code picks the field type, so higher bits do not matter; a
      // code of 0x108 gives text.
      switch (column.type & kTypeCodeLowBits) {
        case 1:
          fields.push_back({column.name, FieldType::forLong()});
          break;
        case 2:
          fields.push_back({column.name, FieldType::forDouble()});
          break;
        case 4:
          fields.push_back({column.name, FieldType::forDate()});
          break;
        case 8:
          fields.push_back({column.name, FieldType::forText()});
          break;
        default:
          break;
      }
    }
  }
  std::vector<FieldDescriptor> offered;
  for (const FieldDescriptor& field : fields)
    if (!isDateTimeFieldType(field.type.adoType)) offered.push_back(field);
  return FieldDescriptors(std::move(offered));
}

std::wstring quoteFilterValue(const std::wstring& value, const std::wstring& column, const FieldDescriptors& fields) {
  const std::wstring text = trimmed(value);
  const int index = fields.indexOf(column);
  const bool textColumn = index >= 0 && isTextType(fields[static_cast<std::size_t>(index)].type.adoType);
  // A number bound for a text column is still quoted: "42" in a varchar column becomes '42', while
  // in a numeric column, or one not in the list, it stays 42.
  if (isPlainNumber(text) && !textColumn) return text;
  return filterTextLiteral(text);
}

std::wstring stripFilterQuotes(const std::wstring& text) {
  const std::wstring value = trimmed(text);
  // Text shorter than two characters, or not wrapped in apostrophes at both ends, comes back
  // trimmed but otherwise unchanged.
  if (value.size() < 2 || value.front() != L'\'' || value.back() != L'\'') return value;
  return textOfFilterLiteral(value);
}

}  // namespace orvane
