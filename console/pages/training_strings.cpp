/*
 * Defines the baseline settings' texts declared in training_strings.h. Each is a constant pointer
 * to a wide literal, so every page shares one definition.
 */
#include "console/pages/training_strings.h"

namespace orvane::training_text {

const wchar_t* const kAdd = L"Add";
const wchar_t* const kEdit = L"Edit";
const wchar_t* const kRemove = L"Remove";
const wchar_t* const kImport = L"Import";
const wchar_t* const kReset = L"Reset";
const wchar_t* const kDeleteItemCaption = L"Delete item";
// The %1 slot is left for the caller to fill before the question is shown.
const wchar_t* const kDeleteItemQuestion = L"Delete %1 item?";
const wchar_t* const kImportCaption = L"Import";
// Two filters separated by double semicolons, with CSV files offered first.
const wchar_t* const kImportFilter = L"CSV files (*.csv);;All files (*)";
const wchar_t* const kCannotSaveCaption = L"Cannot save the list";
const wchar_t* const kSpecifyNumber = L"Specify a Number";
const wchar_t* const kSpecifyAddress = L"Specify IP Address";
const wchar_t* const kWrongAddress = L"Wrong IP Address";
// The port range is only stated in this text, and nothing here checks it.
const wchar_t* const kWrongNumber = L"Wrong Number: a port is a number from 0 to 65535";
const wchar_t* const kSpecifyService = L"Specify a Service";

}  // namespace orvane::training_text
