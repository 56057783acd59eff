# Sanitizer builds, each in a build folder of its own:
#   -DORVANE_SANITIZE=ON          AddressSanitizer, LeakSanitizer and UBSan
#   -DORVANE_SANITIZE_THREAD=ON   ThreadSanitizer
# The two cannot share a build. Qt and the other system libraries are not instrumented: what
# they do on their own (a font cache kept until exit, a lock of their own that the thread
# checker cannot see) is suppressed by tests/sanitizers/*.supp, which names only their frames.
# Every test of such a build runs with its file (ORVANE_TEST_ENVIRONMENT, set on each test), and
# so do the programs a test starts. No log_path for the thread checker: the crash tests' writer
# would hang in its start-up (tests/sanitizers/README.md).

option(ORVANE_SANITIZE "Build with AddressSanitizer and UBSan" OFF)
option(ORVANE_SANITIZE_THREAD "Build with ThreadSanitizer" OFF)

set(ORVANE_TEST_ENVIRONMENT "")
if(ORVANE_SANITIZE AND ORVANE_SANITIZE_THREAD)
  message(FATAL_ERROR "ORVANE_SANITIZE and ORVANE_SANITIZE_THREAD need build folders of their own")
elseif(ORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_definitions(ORVANE_CHECK_INVARIANTS)
  add_link_options(-fsanitize=address,undefined)
  set(ORVANE_TEST_ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/lsan.supp:print_suppressions=0")
elseif(ORVANE_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  set(ORVANE_TEST_ENVIRONMENT
    "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/tsan.supp:print_suppressions=0")
endif()
