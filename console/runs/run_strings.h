// The texts of the console's runs and their progress window.
#pragma once

namespace orvane::run_text {

extern const wchar_t* const kProcessStatus;
extern const wchar_t* const kStop;
extern const wchar_t* const kOk;
extern const wchar_t* const kAbortedByUser;
extern const wchar_t* const kTimeElapsed;
extern const wchar_t* const kTotalTimeElapsed;

}  // namespace orvane::run_text
