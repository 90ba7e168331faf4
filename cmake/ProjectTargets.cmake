# Helpers shared by every subsystem's CMakeLists.

# rd_add_gtest(NAME LABEL label SOURCES a.cpp... LIBS lib... [RESOURCE_LOCK lock] [TIMEOUT s] [ENV K=V...]
#              [SHARDS n] [WINE_NETNS])
# One GoogleTest executable registered as one ctest test carrying the subsystem's label. With
# SHARDS n (n > 1) it is registered as n tests NAME_shard0..NAME_shard<n-1> instead, each running
# its share of the cases (GoogleTest's own sharding), so that ctest runs slow cases side by side.
# WINE_NETNS (Windows build): the program runs under Wine in a network namespace of its own with a
# Wine server of its own (tests/windows/wine_netns_run.sh), one such test at a time.
function(rd_add_gtest name)
    cmake_parse_arguments(ARG "WINE_NETNS" "LABEL;RESOURCE_LOCK;TIMEOUT;SHARDS" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock rd_gtest_main Threads::Threads)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set(environment "RD_BIN_DIR=${CMAKE_BINARY_DIR}/bin;RD_SOURCE_DIR=${CMAKE_SOURCE_DIR};${ARG_ENV}")
    set(command ${name})
    if(ARG_WINE_NETNS AND WIN32)
        set(command bash ${CMAKE_SOURCE_DIR}/tests/windows/wine_netns_run.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
            ${CMAKE_BINARY_DIR}/wine-prefix-netns $<TARGET_FILE:${name}>)
        list(APPEND ARG_RESOURCE_LOCK wine_netns_prefix)
    endif()
    if(ARG_SHARDS AND ARG_SHARDS GREATER 1)
        math(EXPR last "${ARG_SHARDS} - 1")
        set(tests "")
        foreach(shard RANGE ${last})
            add_test(NAME ${name}_shard${shard} COMMAND ${command} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
            set_tests_properties(${name}_shard${shard} PROPERTIES
                ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
            list(APPEND tests ${name}_shard${shard})
        endforeach()
    else()
        add_test(NAME ${name} COMMAND ${command} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
        set(tests ${name})
    endif()
    # A program whose every case was skipped (tests/support/skip_reporting_main.cpp) counts as
    # skipped; each skipped case's reason is a line "rd-skip: Suite.Case: reason" of its output.
    set_tests_properties(${tests} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT}
        SKIP_REGULAR_EXPRESSION "rd-skip: every case skipped")
    if(RD_WINE_FIXTURE)
        set_tests_properties(${tests} PROPERTIES FIXTURES_REQUIRED ${RD_WINE_FIXTURE})
    endif()
    if(ARG_RESOURCE_LOCK)
        set_tests_properties(${tests} PROPERTIES RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
    endif()
endfunction()

# rd_add_fuzzer(NAME SOURCES a.cpp... LIBS lib... CORPUS dir)
# With clang and RD_BUILD_FUZZERS a libFuzzer binary; otherwise the same entry point linked with a
# small driver that replays the seed corpus, so the corpus runs as a ctest regression on every build.
function(rd_add_fuzzer name)
    cmake_parse_arguments(ARG "" "CORPUS;LABEL" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    if(RD_BUILD_FUZZERS)
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    else()
        target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/corpus_replay_main.cpp)
        add_test(NAME ${name}_corpus COMMAND ${name} ${ARG_CORPUS})
        set_tests_properties(${name}_corpus PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT 120)
        if(RD_WINE_FIXTURE)
            set_tests_properties(${name}_corpus PROPERTIES FIXTURES_REQUIRED ${RD_WINE_FIXTURE})
        endif()
    endif()
endfunction()

# rd_add_benchmark(NAME SOURCES a.cpp... LIBS lib...)
# A Google Benchmark program in build/bench/ (not registered with ctest: speed is measured by
# `./run bench`, never asserted in tests). Name it bench_SUBSYSTEM.
function(rd_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark Threads::Threads)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
