#include "console/runs/run_strings.h"

namespace orvane::run_text {

const wchar_t* const kProcessStatus = L"Process Status";
const wchar_t* const kStop = L"Stop";
const wchar_t* const kOk = L"OK";
const wchar_t* const kAbortedByUser = L"Aborted by user";
const wchar_t* const kTimeElapsed = L"Time elapsed : ";
const wchar_t* const kTotalTimeElapsed = L"Total time elapsed: ";

}  // namespace orvane::run_text
