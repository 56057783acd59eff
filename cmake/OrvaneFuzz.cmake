# Fuzz targets: every fuzz/<target>.cpp defines LLVMFuzzerTestOneInput for one parser.
#
# Ordinary builds make each target a corpus-replay program (fuzz_replay_<target>, with
# fuzz/support/replay_main.cpp) that ctest runs over fuzz/corpus/<target>/ (label "fuzz"), so
# the saved inputs, those of mended faults among them, are replayed on every change.
#
# With ORVANE_FUZZ=ON (clang only; scripts/fuzz configures its own build folder so) each target
# is a libFuzzer program fuzz_<target>, and the whole tree is built with coverage
# instrumentation and AddressSanitizer/UBSan.
#
# Where clang is installed, ctest also compiles every source of the fuzz programs with it
# (fuzz_sources_compile_with_clang_<K>of<N>, label "fuzz"; syntax and templates only), so that
# code only clang rejects is found before scripts/fuzz meets it. The files are dealt out to N
# checks of two compilers each, which ctest schedules as two processors apiece: the whole, one
# check on every core, outlasted its time-out on a loaded machine.
#
# A parser added later gets its target by adding fuzz/<target>.cpp and a seed folder
# fuzz/corpus/<target>/; nothing here changes.

option(ORVANE_FUZZ "Build the fuzz targets as libFuzzer programs (clang only)" OFF)

if(ORVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ORVANE_FUZZ needs clang (scripts/fuzz configures it)")
  endif()
  # Everything the targets link is instrumented; an undefined behaviour stops the run.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(orvane_fuzz_targets root)
  if(ORVANE_FUZZ AND TARGET orvane_core)
    # The sanitizer and coverage runtimes live in the fuzz programs, so the shared core leaves
    # their symbols to be found at load time.
    get_target_property(options orvane_core LINK_OPTIONS)
    if(options)
      list(REMOVE_ITEM options -Wl,--no-undefined)
      set_target_properties(orvane_core PROPERTIES LINK_OPTIONS "${options}")
    endif()
  endif()
  file(GLOB targets CONFIGURE_DEPENDS ${root}/*.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${root}/support/*.cpp)
  list(FILTER support EXCLUDE REGEX "replay_main\\.cpp$")
  add_library(orvane_fuzz_support STATIC ${support})
  target_link_libraries(orvane_fuzz_support PUBLIC orvane_core)
  set(all "")
  foreach(src IN LISTS targets)
    get_filename_component(target ${src} NAME_WE)
    if(ORVANE_FUZZ)
      set(name fuzz_${target})
      add_executable(${name} ${src})
      target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    else()
      set(name fuzz_replay_${target})
      add_executable(${name} ${src} ${root}/support/replay_main.cpp)
      if(ORVANE_BUILD_TESTS AND EXISTS ${root}/corpus/${target})
        add_test(NAME ${name} COMMAND ${name} ${root}/corpus/${target})
        set_tests_properties(${name} PROPERTIES LABELS fuzz ENVIRONMENT "${ORVANE_TEST_ENVIRONMENT}")
      endif()
    endif()
    target_link_libraries(${name} PRIVATE orvane_fuzz_support)
    list(APPEND all ${name})
  endforeach()
  add_custom_target(orvane_fuzz_all DEPENDS ${all})

  find_program(ORVANE_CLANGXX NAMES clang++ clang++-14)
  find_package(Python3 QUIET COMPONENTS Interpreter)
  if(ORVANE_BUILD_TESTS AND NOT ORVANE_FUZZ AND ORVANE_CLANGXX AND Python3_Interpreter_FOUND)
    # About 40 files a check: a few minutes of two compilers at the slowest machine seen.
    set(shares 8)
    foreach(share RANGE 1 ${shares})
      set(check fuzz_sources_compile_with_clang_${share}of${shares})
      add_test(NAME ${check}
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/check_clang_compiles.py
          ${CMAKE_BINARY_DIR}/compile_commands.json ${ORVANE_CLANGXX} ${CMAKE_SOURCE_DIR}
          platform analysis fuzz --except platform/ui --shard ${share}/${shares} --jobs 2)
      set_tests_properties(${check} PROPERTIES LABELS fuzz PROCESSORS 2 TIMEOUT 900)
    endforeach()
  endif()
endfunction()
