// The frame of every native function a script calls: host errors become script errors.
//
// A ComError (or other std::exception) thrown by the body is turned into a script Error whose
// message and description are the error's description and whose number is its HRESULT, so
// that a script can catch it, and an uncaught one reaches the host as DISP_E_EXCEPTION with
// that text. The run's stop flag is checked before the body runs.
#pragma once

#include <duktape.h>

#include <exception>
#include <optional>
#include <utility>

#include "platform/oleaut/com_error.h"
#include "platform/script/script_text.h"

namespace orvane {

inline constexpr const wchar_t* kScriptEngineSource = L"Script engine";

// Throws err into the script (never returns).
[[noreturn]] void throwIntoScript(duk_context* ctx, const ComError& err);
// ComError E_ABORT into the script when the run's stop flag is set.
void checkStopFromScript(duk_context* ctx);

template <class Body>
duk_ret_t hostCall(duk_context* ctx, Body&& body) {
  std::optional<ComError> failure;
  try {
    checkStopFromScript(ctx);
    return body();
  } catch (const ComError& e) {
    failure = e;
  } catch (const std::exception& e) {
    failure = ComError(E_FAIL, fromScriptText(e.what()));
  }
  // Outside the catch blocks: the script error unwinds through here as duktape's exception.
  throwIntoScript(ctx, *failure);
}

}  // namespace orvane
