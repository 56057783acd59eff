# The script engine: duktape built from the amalgamated source that duktape-dev installs.
#
# The packaged shared library is configured without the execution-timeout hook, so a script
# that loops for ever could not be stopped. We compile the same source with three options
# changed in its configuration header:
# - DUK_USE_INTERRUPT_COUNTER and DUK_USE_EXEC_TIMEOUT_CHECK: the interpreter asks
#   orvane::scriptInterruptRequested(heap data) now and then and throws a RangeError when it
#   answers true;
# - DUK_USE_CPP_EXCEPTIONS (the source is compiled as C++): script errors unwind C++ frames
#   with exceptions instead of longjmp, so our native functions may hold objects with
#   destructors.
# The regular-expression matcher runs outside the interpreter loop and only stops after a
# billion steps, so one line of its source is changed too: every 65536 steps it asks the same
# question and fails with its step-limit error when the answer is true.
set(ORVANE_DUKTAPE_SOURCE_DIR /usr/share/duktape CACHE PATH "Folder of duktape.c, duktape.h and duk_config.h")
if(EXISTS ${ORVANE_DUKTAPE_SOURCE_DIR}/duktape.c AND EXISTS ${ORVANE_DUKTAPE_SOURCE_DIR}/duk_config.h)
  set(out ${CMAKE_BINARY_DIR}/duktape)
  file(READ ${ORVANE_DUKTAPE_SOURCE_DIR}/duk_config.h config)
  foreach(option INTERRUPT_COUNTER EXEC_TIMEOUT_CHECK CPP_EXCEPTIONS)
    if(NOT config MATCHES "#undef DUK_USE_${option}\n")
      message(FATAL_ERROR "duk_config.h has no '#undef DUK_USE_${option}' line to change")
    endif()
  endforeach()
  string(REPLACE "#undef DUK_USE_INTERRUPT_COUNTER\n" "#define DUK_USE_INTERRUPT_COUNTER\n" config "${config}")
  string(REPLACE "#undef DUK_USE_CPP_EXCEPTIONS\n" "#define DUK_USE_CPP_EXCEPTIONS\n" config "${config}")
  string(REPLACE "#undef DUK_USE_EXEC_TIMEOUT_CHECK\n"
    "namespace orvane { bool scriptInterruptRequested(void* heapData) noexcept; }\n#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) (orvane::scriptInterruptRequested(udata))\n"
    config "${config}")
  file(CONFIGURE OUTPUT ${out}/duk_config.h CONTENT "${config}" @ONLY)
  configure_file(${ORVANE_DUKTAPE_SOURCE_DIR}/duktape.h ${out}/duktape.h COPYONLY)
  file(READ ${ORVANE_DUKTAPE_SOURCE_DIR}/duktape.c source)
  set(step "\t\tre_ctx->steps_count++;\n")
  string(FIND "${source}" "${step}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "duktape.c has no '${step}' line to change")
  endif()
  string(REPLACE "${step}"
    "${step}\t\tif ((re_ctx->steps_count & 0xffffU) == 0 && orvane::scriptInterruptRequested(re_ctx->thr->heap->heap_udata)) {\n\t\t\tDUK_ERROR_RANGE(re_ctx->thr, DUK_STR_REGEXP_EXECUTOR_STEP_LIMIT);\n\t\t}\n"
    source "${source}")
  file(CONFIGURE OUTPUT ${out}/duktape.cpp CONTENT "${source}" @ONLY)
  add_library(orvane_duktape STATIC ${out}/duktape.cpp)
  # Third-party code: its warnings are not ours to fix.
  target_compile_options(orvane_duktape PRIVATE -w)
  target_include_directories(orvane_duktape SYSTEM PUBLIC ${out})
  target_link_libraries(orvane_duktape PUBLIC m)
else()
  message(STATUS "duktape source not found in ${ORVANE_DUKTAPE_SOURCE_DIR}: platform/script is not built")
endif()
