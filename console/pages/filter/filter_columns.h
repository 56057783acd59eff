// The columns a filter condition can name, and how a typed value is written into filter text.
#pragma once

#include <string>

#include "analysis/datasource/field_descriptors.h"

namespace orvane {

class ModelColumns;
class ModelFamilyConfig;

// The columns offered by the filter editor: those of the family's training source, or (without
// a source, or with modelColumnsOnly) one per model column typed by the low bits of its type
// code (1 integer, 2 double, 4 date and time, 8 text; others left out). Date and time columns
// are never offered: the editor cannot filter them. Errors reading the source pass.
FieldDescriptors collectFilterColumns(ModelFamilyConfig& config, const ModelColumns& columns,
                                      bool modelColumnsOnly);

// The value as filter text: a number (optional sign, digits, at most one decimal point, "."
// whatever the user's locale) stays bare unless the column is one of the list's text columns;
// anything else, the empty text included, goes between apostrophes with inner apostrophes
// doubled, as the filter grammar reads them. The value is trimmed first.
std::wstring quoteFilterValue(const std::wstring& value, const std::wstring& column, const FieldDescriptors& fields);
// The trimmed text without the apostrophes around it (inner doubled ones made single again).
std::wstring stripFilterQuotes(const std::wstring& text);

}  // namespace orvane
