// The texts of the baseline settings and their small dialogs.
#pragma once

namespace orvane::training_text {

// Declared extern, so each text is defined once in training_strings.cpp rather than in every file
// that includes this one.
extern const wchar_t* const kAdd;
extern const wchar_t* const kEdit;
extern const wchar_t* const kRemove;
extern const wchar_t* const kImport;
extern const wchar_t* const kReset;
extern const wchar_t* const kDeleteItemCaption;
// Carries a %1 placeholder the caller fills before display.
extern const wchar_t* const kDeleteItemQuestion;
extern const wchar_t* const kImportCaption;
// One text holding two file filters, separated by double semicolons.
extern const wchar_t* const kImportFilter;
extern const wchar_t* const kCannotSaveCaption;
extern const wchar_t* const kSpecifyNumber;
extern const wchar_t* const kSpecifyAddress;
extern const wchar_t* const kWrongAddress;
extern const wchar_t* const kWrongNumber;
extern const wchar_t* const kSpecifyService;

}  // namespace orvane::training_text
