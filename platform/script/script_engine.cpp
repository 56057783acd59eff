#include "platform/script/script_engine.h"

#include <duktape.h>

#include <cwchar>
#include <exception>
#include <optional>

#include "platform/oleaut/com_error.h"
#include "platform/script/script_text.h"
#include "platform/script/host_call.h"
#include "platform/script/js_values.h"
#include "platform/win32/interruption.h"

namespace orvane {

// Asked by the interpreter every few hundred thousand instructions and by the regular-expression
// matcher every few thousand steps (see OrvaneDuktape.cmake). A call of another component
// around this one may have been stopped too.
bool scriptInterruptRequested(void* heapData) noexcept {
  return heapData && (static_cast<const ScriptEngine*>(heapData)->interruptRequested() || interruptionRequested());
}

void* ScriptEngine::allocate(void* heapData, std::size_t size) noexcept {
  return static_cast<ScriptEngine*>(heapData)->memory_.allocate(size);
}

void* ScriptEngine::reallocate(void* heapData, void* block, std::size_t size) noexcept {
  return static_cast<ScriptEngine*>(heapData)->memory_.reallocate(block, size);
}

void ScriptEngine::release(void* heapData, void* block) noexcept {
  static_cast<ScriptEngine*>(heapData)->memory_.release(block);
}

bool ScriptEngine::interruptionCheck(const void* engine) noexcept {
  return static_cast<const ScriptEngine*>(engine)->interruptRequested();
}

namespace {

[[noreturn]] void fatal(void*, const char* message) {
  // The heap cannot be used any more; the caller's guard reports it.
  throw ComError(E_UNEXPECTED, L"The script engine failed: " + fromScriptText(message ? message : "unknown error"),
                 kScriptEngineSource);
}

struct SafeCall {
  const std::function<void()>* body;
  std::exception_ptr hostError;
};

duk_ret_t runSafeCall(duk_context*, void* udata) {
  auto* call = static_cast<SafeCall*>(udata);
  // Script errors (duktape's own exception type) pass on to the safe call's catch point; our
  // exceptions are kept and thrown again once the stack is back in order.
  try {
    (*call->body)();
  } catch (const std::exception&) {
    call->hostError = std::current_exception();
  }
  return 0;
}

std::wstring stringProperty(duk_context* ctx, duk_idx_t index, const char* name) {
  std::wstring text;
  if (duk_get_prop_string(ctx, index, name) && duk_is_string(ctx, -1)) text = fromScriptText(duk_get_string(ctx, -1));
  duk_pop(ctx);
  return text;
}

// "256 MB".
std::wstring megabytesText(std::size_t bytes) { return std::to_wstring(bytes >> 20) + L" MB"; }

// "2 s", "0.25 s".
std::wstring secondsText(std::chrono::milliseconds budget) {
  std::wstring text = std::to_wstring(budget.count() / 1000);
  if (const auto ms = budget.count() % 1000) {
    wchar_t fraction[8];
    std::swprintf(fraction, 8, L".%03d", static_cast<int>(ms));
    std::wstring f = fraction;
    while (f.back() == L'0') f.pop_back();
    text += f;
  }
  return text + L" s";
}

}  // namespace

ScriptEngine::ScriptEngine(std::wstring sourceName, ScriptLimits limits)
    : sourceName_(std::move(sourceName)), limits_(std::move(limits)), memory_(limits_.memoryLimitBytes) {
  ctx_ = duk_create_heap(allocate, reallocate, release, this, fatal);
  if (!ctx_) throw ComError(E_OUTOFMEMORY, L"No script heap could be made.", kScriptEngineSource);
  // The engine is reachable from every native function of this heap.
  duk_push_heap_stash(ctx_);
  duk_push_pointer(ctx_, this);
  duk_put_prop_string(ctx_, -2, "engine");
  duk_pop(ctx_);
  installVBArray(ctx_);
}

ScriptEngine::~ScriptEngine() {
  // Objects finalized while the heap goes may release host objects that hold script objects
  // of this heap: they must find the engine gone.
  *liveness_ = nullptr;
  if (!ctx_) return;
  // Destroying the heap runs the finalizers of what is left in it.
  timedOut_ = false;
  deadline_ = std::chrono::steady_clock::now() + kReleaseBudget;
  duk_destroy_heap(ctx_);
}

ScriptEngine& ScriptEngine::of(duk_context* ctx) {
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -1, "engine");
  auto* engine = static_cast<ScriptEngine*>(duk_get_pointer(ctx, -1));
  duk_pop_2(ctx);
  return *engine;
}

bool ScriptEngine::stopRequested() const noexcept { return limits_.stop && limits_.stop->load(std::memory_order_relaxed); }

bool ScriptEngine::runStopRequested() const noexcept { return interruptRequested() || interruptionRequested(); }

bool ScriptEngine::interruptRequested() const noexcept {
  if (stopRequested() || timedOut_) return true;
  if (deadline_ && std::chrono::steady_clock::now() > *deadline_) timedOut_ = true;
  return timedOut_;
}

void ScriptEngine::checkStop() const {
  if (stopRequested())
    throw ComError(E_ABORT, L"The script '" + sourceName_ + L"' was stopped: the run was cancelled.", kScriptEngineSource);
}

// The outermost call of an engine: its deadline and its interruption scope, from the first
// guarded call until that call returns.
class ScriptEngine::OutermostCall {
 public:
  explicit OutermostCall(ScriptEngine& engine, std::chrono::milliseconds budget) : engine_(engine) {
    engine_.timedOut_ = false;
    engine_.memory_.forgetRefusals();
    if (budget.count() > 0) engine_.deadline_ = std::chrono::steady_clock::now() + budget;
    scope_.emplace(interruptionCheck, &engine_);
  }
  ~OutermostCall() { engine_.deadline_.reset(); }
  OutermostCall(const OutermostCall&) = delete;
  OutermostCall& operator=(const OutermostCall&) = delete;

 private:
  ScriptEngine& engine_;
  std::optional<InterruptionScope> scope_;
};

namespace {

struct Depth {
  int& d;
  explicit Depth(int& depth) : d(depth) { ++d; }
  ~Depth() { --d; }
  Depth(const Depth&) = delete;
  Depth& operator=(const Depth&) = delete;
};

}  // namespace

void ScriptEngine::guarded(const std::function<void()>& body) {
  checkStop();
  std::optional<OutermostCall> outermost;
  if (depth_ == 0) outermost.emplace(*this, limits_.timeBudget);
  const Depth depth(depth_);
  const duk_idx_t top = duk_get_top(ctx_);
  SafeCall call{&body, nullptr};
  const duk_int_t rc = duk_safe_call(ctx_, runSafeCall, &call, 0, 1);
  if (rc != DUK_EXEC_SUCCESS) {
    try {
      throwScriptError();
    } catch (...) {
      duk_set_top(ctx_, top);
      throw;
    }
  }
  duk_set_top(ctx_, top);
  // A stopped or overrun call ends with E_ABORT, whatever the host's work that overran it
  // answered, and also when a script caught the E_ABORT of an object it called and returned
  // before the interpreter next asked to stop.
  throwIfInterrupted();
  if (call.hostError) std::rethrow_exception(call.hostError);
}

void ScriptEngine::releasing(const std::function<void()>& body) noexcept {
  const bool outermost = depth_ == 0;
  if (outermost) {
    timedOut_ = false;
    deadline_ = std::chrono::steady_clock::now() + kReleaseBudget;
  }
  {
    const Depth depth(depth_);
    const duk_idx_t top = duk_get_top(ctx_);
    SafeCall call{&body, nullptr};
    try {
      duk_safe_call(ctx_, runSafeCall, &call, 0, 1);
    } catch (...) {
      // The heap's fatal error: nothing is left to release.
    }
    duk_set_top(ctx_, top);
  }
  if (outermost) {
    deadline_.reset();
    timedOut_ = false;
  }
}

void ScriptEngine::throwIfInterrupted() const {
  checkStop();
  if (interruptRequested())
    throw ComError(E_ABORT,
                   L"The script '" + sourceName_ + L"' was stopped: it ran longer than " + secondsText(limits_.timeBudget) +
                       L".",
                   kScriptEngineSource);
  if (interruptionRequested())
    throw ComError(E_ABORT, L"The script '" + sourceName_ + L"' was stopped with the call that reached it.",
                   kScriptEngineSource);
}

void ScriptEngine::throwScriptError() {
  throwIfInterrupted();
  if (memory_.refusedForLimit() && stringProperty(ctx_, -1, "message").find(L"alloc") != std::wstring::npos) {
    duk_pop(ctx_);
    throw ComError(E_OUTOFMEMORY,
                   L"The script '" + sourceName_ + L"' was stopped: it needed more than " +
                       megabytesText(memory_.limit()) + L" of memory.",
                   kScriptEngineSource);
  }
  std::wstring message;
  int line = 0;
  if (duk_is_error(ctx_, -1) || duk_is_object(ctx_, -1)) {
    message = stringProperty(ctx_, -1, "description");
    if (message.empty()) {
      message = stringProperty(ctx_, -1, "message");
      // "SyntaxError: ...", "TypeError: ..."; a plain Error is the script's own message.
      const std::wstring name = stringProperty(ctx_, -1, "name");
      if (!message.empty() && !name.empty() && name != L"Error") message = name + L": " + message;
    }
    if (duk_get_prop_string(ctx_, -1, "lineNumber") && duk_is_number(ctx_, -1)) line = duk_get_int(ctx_, -1);
    duk_pop(ctx_);
  }
  if (message.empty()) message = fromScriptText(duk_safe_to_string(ctx_, -1));
  duk_pop(ctx_);
  if (line > 0 && message.find(L"(line ") == std::wstring::npos) message += L" (line " + std::to_wstring(line) + L")";
  throw ComError(DISP_E_EXCEPTION, message, sourceName_);
}

void ScriptEngine::run(const std::wstring& code, int firstLine) {
  // Blank lines ahead of the code make the interpreter's line numbers those of the file.
  const std::string text = std::string(static_cast<std::size_t>(std::max(0, firstLine - 1)), '\n') + toScriptText(code);
  const std::string name = toScriptText(sourceName_);
  guarded([&] {
    duk_push_string(ctx_, name.c_str());
    duk_compile_lstring_filename(ctx_, 0, text.data(), text.size());
    duk_call(ctx_, 0);
  });
}

bool ScriptEngine::hasFunction(const std::wstring& name) {
  const duk_idx_t top = duk_get_top(ctx_);
  duk_get_global_string(ctx_, toScriptText(name).c_str());
  const bool function = duk_is_function(ctx_, -1);
  duk_set_top(ctx_, top);
  return function;
}

Variant ScriptEngine::call(const std::wstring& function, std::span<const Variant> args) {
  if (!hasFunction(function))
    throw ComError(DISP_E_MEMBERNOTFOUND, L"The script has no function '" + function + L"'.", sourceName_);
  Variant result;
  const std::string name = toScriptText(function);
  guarded([&] {
    duk_get_global_string(ctx_, name.c_str());
    for (const Variant& a : args) pushVariant(ctx_, a);
    duk_call(ctx_, static_cast<duk_idx_t>(args.size()));
    result = jsToVariant(ctx_, -1);
  });
  return result;
}

Variant ScriptEngine::getGlobal(const std::wstring& name) {
  Variant result;
  const std::string key = toScriptText(name);
  guarded([&] {
    duk_get_global_string(ctx_, key.c_str());
    result = jsToVariant(ctx_, -1);
  });
  return result;
}

void ScriptEngine::setGlobal(const std::wstring& name, const Variant& value) {
  const std::string key = toScriptText(name);
  guarded([&] {
    pushVariant(ctx_, value);
    duk_put_global_string(ctx_, key.c_str());
  });
}

}  // namespace orvane
