// ScriptEngine: one duktape heap running the JScript code of one script component.
//
// Each bound component has its own heap, so components share no globals. The heap offers the
// language's own objects plus what the host installs (VBArray, getResource, ActiveXObject and
// GetObject): no files, processes or network.
//
// Stopping: every engine has limits (ScriptLimits): the run's stop flag, a time budget per
// call from the host and the memory its heap may hold. The interpreter asks now and then
// whether to stop (the interrupt hook of our duktape build, also inside regular-expression
// matching); once the flag is set or the budget is spent it throws an error that no script
// catch can swallow, and the call ends with ComError E_ABORT. Every call from a script into
// our objects checks the flag too (checkStop). A budget applies to the outermost call: calls
// that a script makes back into the host and that call the script again share it, and so do
// other components that the call reaches. The host's own work inside a call asks as well:
// each call opens an InterruptionScope (platform/win32/interruption.h) that SQLite statements,
// file reads and the conversion of arrays consult, and analysers reading a whole source ask
// runStopRequested through a script object they were handed (Dispatch::runStopRequested). A
// call that ends after its deadline ends with E_ABORT even when nothing interrupted it.
//
// Memory: an allocation that would take the heap past ScriptLimits::memoryLimitBytes is
// refused; the call then ends with ComError E_OUTOFMEMORY saying so.
//
// Release: finalizers that run outside a call (when the host lets go of a script object, or
// when the heap is destroyed) get kReleaseBudget; a finalizer still running then is stopped.
//
// Errors: a script's uncaught exception ends the call with ComError DISP_E_EXCEPTION, whose
// description is the exception's message with the file's line and whose source is the
// component's file name. Errors of our objects thrown through a script keep their text (a
// script may catch them: e.number is the HRESULT, e.description and e.message the text).
//
// Thread rules: one thread at a time (the thread of the run that bound the component).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/oleaut/variant.h"
#include "platform/script/heap_memory.h"

struct duk_hthread;

namespace orvane {

// What a component's heap may hold unless its limits say otherwise.
inline constexpr std::size_t kDefaultScriptMemoryLimitBytes = std::size_t{256} << 20;

struct ScriptLimits {
  std::shared_ptr<std::atomic<bool>> stop;   // the run's stop flag; null: never stopped
  std::chrono::milliseconds timeBudget{0};    // per outermost call; 0: no limit
  std::size_t memoryLimitBytes = kDefaultScriptMemoryLimitBytes;
};

class ScriptEngine {
 public:
  // sourceName names the code in error texts (the component's file name). Throws ComError
  // E_OUTOFMEMORY when no heap can be made.
  ScriptEngine(std::wstring sourceName, ScriptLimits limits);
  ~ScriptEngine();
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  // Runs global code; firstLine is the line of the file the code starts on.
  void run(const std::wstring& code, int firstLine = 1);
  // Calls a global function with the arguments (converted as js_values.h says).
  // A name that is not a function throws ComError DISP_E_MEMBERNOTFOUND.
  Variant call(const std::wstring& function, std::span<const Variant> args);
  bool hasFunction(const std::wstring& name);
  Variant getGlobal(const std::wstring& name);
  void setGlobal(const std::wstring& name, const Variant& value);

  // Throws ComError E_ABORT when the run's stop flag is set.
  void checkStop() const;
  bool stopRequested() const noexcept;
  // The stop flag is set, the running call has spent its time budget, or the work around the
  // call was asked to end (a run's Stop, interruption.h). Asked on the thread of the call.
  bool runStopRequested() const noexcept;

  const std::wstring& sourceName() const noexcept { return sourceName_; }
  const ScriptLimits& limits() const noexcept { return limits_; }
  duk_hthread* context() const noexcept { return ctx_; }
  // A pointer to this engine that turns null when the engine is destroyed: objects of the
  // heap that the host holds (ScriptObjectDispatch) test it before each use.
  const std::shared_ptr<ScriptEngine*>& liveness() const noexcept { return liveness_; }
  // The engine of a heap (from any context of it).
  static ScriptEngine& of(duk_hthread* ctx);

  // Runs body with the stack's top restored afterwards and the budget started when it is the
  // outermost call; a script error left by body (a failed protected call) becomes ComError.
  void guarded(const std::function<void()>& body);
  // Runs body, which lets go of script values (and so may run finalizers), within
  // kReleaseBudget when no call is running; errors are dropped (a release cannot fail).
  void releasing(const std::function<void()>& body) noexcept;

  static constexpr std::chrono::milliseconds kReleaseBudget{1000};
  // Turns the error value on the top of the stack into a ComError and throws it.
  [[noreturn]] void throwScriptError();

 private:
  class OutermostCall;
  friend bool scriptInterruptRequested(void* heapData) noexcept;
  static void* allocate(void* heapData, std::size_t size) noexcept;
  static void* reallocate(void* heapData, void* block, std::size_t size) noexcept;
  static void release(void* heapData, void* block) noexcept;
  static bool interruptionCheck(const void* engine) noexcept;

  // The stop flag is set, or this engine's deadline has passed (which is then remembered).
  bool interruptRequested() const noexcept;
  // ComError E_ABORT when the run was stopped, this call's budget is spent or a call around
  // it was interrupted.
  void throwIfInterrupted() const;

  std::wstring sourceName_;
  ScriptLimits limits_;
  HeapMemory memory_;
  duk_hthread* ctx_ = nullptr;
  std::shared_ptr<ScriptEngine*> liveness_ = std::make_shared<ScriptEngine*>(this);
  int depth_ = 0;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  // Set from the thread of a driver's call watcher too (interruption.h).
  mutable std::atomic<bool> timedOut_{false};
};

}  // namespace orvane
