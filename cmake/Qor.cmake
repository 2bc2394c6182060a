# Helpers shared by every library folder.
#
# A folder holds one library: its *.cpp files, apart from *_test.cpp (tests, one binary per
# folder), *_gltest.cpp (tests with a GL context, one binary per folder, see qor_gl_test),
# *_bench.cpp (benchmarks, one binary per folder) and *_fuzz.cpp (fuzz targets, one
# binary each).

set(QOR_DISPLAY_STATE ${CMAKE_BINARY_DIR}/xvfb)

# A test's time limit only catches hangs: on a busy machine the sanitizer builds run many times
# slower than alone (the thread-sanitized string tests take about a minute on an idle machine).
set(QOR_TEST_TIMEOUT 1500)

if(QOR_TESTS OR QOR_FUZZ)
    # One Xvfb serves all tests labelled "display" in a ctest run.
    add_test(NAME xvfb_start COMMAND ${PROJECT_SOURCE_DIR}/cmake/xvfb-start ${QOR_DISPLAY_STATE})
    add_test(NAME xvfb_stop COMMAND ${PROJECT_SOURCE_DIR}/cmake/xvfb-stop ${QOR_DISPLAY_STATE})
    set_tests_properties(xvfb_start PROPERTIES FIXTURES_SETUP x11_display)
    set_tests_properties(xvfb_stop PROPERTIES FIXTURES_CLEANUP x11_display)
endif()

if(QOR_FUZZ)
    # Builds just the fuzz targets.
    add_custom_target(qor_fuzz)
endif()
# Builds just the test binaries labelled "threads".
add_custom_target(qor_thread_tests)

if(QOR_TESTS)
    # Every test binary reuses one precompiled header of GoogleTest and common standard headers:
    # parsing them is about a third of compiling a test source.
    file(WRITE ${CMAKE_BINARY_DIR}/qor_test_pch.cpp "")
    add_library(qor_test_pch OBJECT ${CMAKE_BINARY_DIR}/qor_test_pch.cpp)
    target_link_libraries(qor_test_pch PRIVATE GTest::gtest)
    target_compile_definitions(qor_test_pch PRIVATE QOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    target_precompile_headers(qor_test_pch PRIVATE
        <gtest/gtest.h> <algorithm> <cstdint> <functional> <map> <memory> <optional> <sstream>
        <stdexcept> <string> <string_view> <utility> <vector>)
endif()

# Test sources of one binary share the precompiled header of qor_test_pch.
function(qor_use_test_pch target)
    target_precompile_headers(${target} REUSE_FROM qor_test_pch)
endfunction()

# Every executable of the project links the throw hook, which a static library could drop.
function(qor_link_throw_hook target)
    target_link_libraries(${target} PRIVATE $<TARGET_NAME_IF_EXISTS:qor_throwhook>)
endfunction()

# Every executable of a sanitized build links the sanitizers' settings (see
# cmake/sanitizer-settings.cpp), which no one names: object code, not an archive.
function(qor_executable name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS}
                          $<TARGET_NAME_IF_EXISTS:qor_sanitizer_settings>)
    qor_link_throw_hook(${name})
endfunction()

# qor_test(name SOURCES ... DEPENDS ... [LABELS display audio] [FOCUS] [THREADED])
#   One test of ctest, named like the binary, runs all of its cases in one process; a failing
#   case fails it and is named in its output. "display" tests run with DISPLAY set to the shared
#   Xvfb; FOCUS tests, which move the input focus or the pointer or type keys there, run one at
#   a time; every test runs with the null OpenAL driver so that no sound device is needed.
#   THREADED tests are labelled "threads" and are what the ThreadSanitizer build runs.
function(qor_test name)
    cmake_parse_arguments(ARG "FOCUS;THREADED" "" "SOURCES;DEPENDS;LABELS" ${ARGN})
    qor_executable(${name} SOURCES ${ARG_SOURCES} DEPENDS ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE QOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    qor_use_test_pch(${name})
    set(labels ${ARG_LABELS})
    if(ARG_THREADED)
        list(APPEND labels threads)
    endif()
    if("display" IN_LIST labels)
        set_target_properties(${name} PROPERTIES
            CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/cmake/with-display;${QOR_DISPLAY_STATE}")
    endif()
    qor_add_test(${name} ${name} LABELS ${labels} FOCUS ${ARG_FOCUS})
endfunction()

# qor_add_test(test_name binary [ARGS ...] [LABELS ...] [FOCUS bool])
#   The ctest test running one test binary whole.
function(qor_add_test test_name binary)
    cmake_parse_arguments(ARG "" "FOCUS" "ARGS;LABELS" ${ARGN})
    add_test(NAME ${test_name} COMMAND ${binary} ${ARG_ARGS})
    set_tests_properties(${test_name} PROPERTIES ENVIRONMENT "ALSOFT_DRIVERS=null"
                         TIMEOUT ${QOR_TEST_TIMEOUT})
    set_property(TEST ${test_name} PROPERTY LABELS ${ARG_LABELS})
    if("display" IN_LIST ARG_LABELS)
        set_tests_properties(${test_name} PROPERTIES FIXTURES_REQUIRED x11_display)
    endif()
    if(ARG_FOCUS)
        set_tests_properties(${test_name} PROPERTIES RESOURCE_LOCK x11_focus)
    endif()
    if("threads" IN_LIST ARG_LABELS)
        add_dependencies(qor_thread_tests ${binary})
    endif()
endfunction()

# The environments every GL test binary runs in: a name, then the settings that the GL test main
# puts into its environment before it creates the context, all separated by "|".
set(QOR_GL_TEST_ENVIRONMENTS
    "core"
    "compatibility|QOR_TEST_GL_PROFILE=compatibility"
    "nodsa|QORGL_DISABLE_EXTENSIONS=GL_ARB_direct_state_access GL_ARB_texture_storage GL_ARB_uniform_buffer_object"
    "gl33|QORGL_FORCE_VERSION=3.3"
    "gl21|QOR_TEST_GL_PROFILE=compatibility|QORGL_FORCE_VERSION=2.1|QORGL_FORCE_GLSL_VERSION=1.20")

# qor_gl_test(name SOURCES ... DEPENDS ... [ENVIRONMENTS environment...] [THREADED])
#   A test binary whose tests run with a window and a GL context current (the main of
#   qor_gl_test_main), run whole once per environment (default QOR_GL_TEST_ENVIRONMENTS) as the
#   ctest test "<name>/<environment>". The ThreadSanitizer build runs the first environment only.
function(qor_gl_test name)
    cmake_parse_arguments(ARG "THREADED" "" "SOURCES;DEPENDS;ENVIRONMENTS" ${ARGN})
    if(NOT ARG_ENVIRONMENTS)
        set(ARG_ENVIRONMENTS ${QOR_GL_TEST_ENVIRONMENTS})
    endif()
    if(QOR_SANITIZE_THREADS)
        list(GET ARG_ENVIRONMENTS 0 ARG_ENVIRONMENTS)
    endif()
    set(labels display)
    if(ARG_THREADED)
        list(APPEND labels threads)
    endif()
    qor_executable(${name} SOURCES ${ARG_SOURCES}
                   DEPENDS ${ARG_DEPENDS} qor_gl_test_main GTest::gtest GTest::gmock)
    target_compile_definitions(${name} PRIVATE QOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    qor_use_test_pch(${name})
    set_target_properties(${name} PROPERTIES
        CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/cmake/with-display;${QOR_DISPLAY_STATE}")
    foreach(environment IN LISTS ARG_ENVIRONMENTS)
        string(REPLACE "|" ";" settings "${environment}")
        list(POP_FRONT settings suffix)
        set(args "")
        foreach(setting IN LISTS settings)
            list(APPEND args --env "${setting}")
        endforeach()
        qor_add_test(${name}/${suffix} ${name} ARGS ${args} LABELS ${labels})
    endforeach()
endfunction()

# qor_fuzz_target(name SOURCE file.cpp DEPENDS ... SEEDS dir DICT file [GL])
#   A libFuzzer binary in <build>/fuzz, and a test labelled "fuzz" that runs it briefly on its
#   seeds. A GL target runs with a window and a GL context current (qor_gl_fuzz_main) on the
#   shared Xvfb. Every target is listed in <build>/fuzz/targets (name, binary, seeds, dictionary,
#   "gl" or "-"; tab-separated; seeds and dictionary need not exist), which tools/fuzz reads.
function(qor_fuzz_target name)
    cmake_parse_arguments(ARG "GL" "SOURCE;SEEDS;DICT" "DEPENDS" ${ARGN})
    set(depends ${ARG_DEPENDS})
    set(command ${PROJECT_SOURCE_DIR}/cmake/fuzz-brief)
    set(kind -)
    if(ARG_GL)
        list(APPEND depends qor_gl_fuzz_main)
        list(PREPEND command ${PROJECT_SOURCE_DIR}/cmake/with-display ${QOR_DISPLAY_STATE})
        set(kind gl)
    endif()
    qor_executable(${name} SOURCES ${ARG_SOURCE} DEPENDS ${depends})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(qor_fuzz ${name})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_test(NAME ${name}
             COMMAND ${command} $<TARGET_FILE:${name}>
                     ${CMAKE_BINARY_DIR}/fuzz/brief/${name} "${ARG_SEEDS}" "${ARG_DICT}")
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT ${QOR_TEST_TIMEOUT})
    if(ARG_GL)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED x11_display)
    endif()
    set_property(GLOBAL APPEND PROPERTY QOR_FUZZ_TARGETS
                 "${name}\t$<TARGET_FILE:${name}>\t${ARG_SEEDS}\t${ARG_DICT}\t${kind}")
endfunction()

function(qor_write_fuzz_targets)
    get_property(targets GLOBAL PROPERTY QOR_FUZZ_TARGETS)
    list(JOIN targets "\n" lines)
    if(lines)
        string(APPEND lines "\n")
    endif()
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz/targets CONTENT "${lines}")
endfunction()

# Keeps in the list variable `var` only the files whose names are given.
function(qor_keep_sources var)
    set(kept "")
    foreach(file IN LISTS ${var})
        get_filename_component(file_name ${file} NAME)
        if(file_name IN_LIST ARGN)
            list(APPEND kept ${file})
        endif()
    endforeach()
    set(${var} ${kept} PARENT_SCOPE)
endfunction()

# Sets `out` to the sources of the list variable `sources` whose file names follow; a name
# that is none of theirs is an error of `what`.
function(qor_named_sources out what sources)
    set(named_sources ${${sources}})
    qor_keep_sources(named_sources ${ARGN})
    list(LENGTH named_sources found)
    list(LENGTH ARGN named)
    if(NOT found EQUAL named)
        message(FATAL_ERROR
                "${what} names a test source that is not in ${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    set(${out} ${named_sources} PARENT_SCOPE)
endfunction()

# qor_library(name [DEPENDS public libs] [PRIVATE_DEPENDS libs] [TEST_DEPENDS libs]
#             [TEST_LABELS labels] [TEST_FOCUS] [GL_TEST_ENVIRONMENTS environments]
#             [THREADED [test sources...]] [SEPARATE_TESTS test sources...]
#             [ALLOCATION_HOOKS])
#   THREADED: the library's code runs on several threads; its tests (GL tests too) also run
#   under ThreadSanitizer: all of them, or only the test sources named (those that start
#   threads), which is all that the ThreadSanitizer build compiles of them.
#   SEPARATE_TESTS: *_test.cpp sources that need a process of their own (a setting that holds
#   only before the process first uses a library); each is its own binary and ctest test,
#   <name>_<stem> (qor_al_wavewriter_test), instead of a part of the folder's binary.
#   ALLOCATION_HOOKS: the folder's test binary replaces operator new and delete with the hooks of
#   strings/testing/allocationhooks.h, which count allocations and make them fail.
function(qor_library name)
    cmake_parse_arguments(ARG "TEST_FOCUS;ALLOCATION_HOOKS" ""
                          "DEPENDS;PRIVATE_DEPENDS;TEST_DEPENDS;TEST_LABELS;GL_TEST_ENVIRONMENTS;THREADED;SEPARATE_TESTS"
                          ${ARGN})
    set(threaded OFF)
    if(ARG_THREADED OR "THREADED" IN_LIST ARG_KEYWORDS_MISSING_VALUES)
        set(threaded ON)
    endif()
    set(dir ${CMAKE_CURRENT_SOURCE_DIR})
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "_(test|gltest|bench|fuzz|glfuzz)\\.cpp$")
    file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
    file(GLOB gltests CONFIGURE_DEPENDS ${dir}/*_gltest.cpp)
    file(GLOB benches CONFIGURE_DEPENDS ${dir}/*_bench.cpp)
    file(GLOB fuzzers CONFIGURE_DEPENDS ${dir}/*_fuzz.cpp)
    file(GLOB glfuzzers CONFIGURE_DEPENDS ${dir}/*_glfuzz.cpp)
    set(all_tests ${tests} ${gltests})
    qor_named_sources(threaded_tests "${name}: THREADED" all_tests ${ARG_THREADED})
    qor_named_sources(separate_tests "${name}: SEPARATE_TESTS" tests ${ARG_SEPARATE_TESTS})
    if(QOR_SANITIZE_THREADS AND ARG_THREADED)
        qor_keep_sources(tests ${ARG_THREADED})
        qor_keep_sources(gltests ${ARG_THREADED})
        qor_keep_sources(separate_tests ${ARG_THREADED})
    endif()
    if(separate_tests)
        list(REMOVE_ITEM tests ${separate_tests})
    endif()

    if(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_DEPENDS} ${ARG_PRIVATE_DEPENDS})
    endif()

    set(flags "")
    if(ARG_TEST_FOCUS)
        list(APPEND flags FOCUS)
    endif()
    if(threaded)
        list(APPEND flags THREADED)
    endif()
    if(QOR_TESTS AND tests)
        qor_test(${name}_test SOURCES ${tests} DEPENDS ${name} ${ARG_TEST_DEPENDS}
                 LABELS ${ARG_TEST_LABELS} ${flags})
        if(ARG_ALLOCATION_HOOKS)
            target_sources(${name}_test PRIVATE
                           ${PROJECT_SOURCE_DIR}/strings/testing/allocationhooks.cpp)
        endif()
    endif()
    if(QOR_TESTS)
        foreach(test IN LISTS separate_tests)
            get_filename_component(stem ${test} NAME_WE)
            qor_test(${name}_${stem} SOURCES ${test} DEPENDS ${name} ${ARG_TEST_DEPENDS}
                     LABELS ${ARG_TEST_LABELS} ${flags})
        endforeach()
    endif()
    if(QOR_TESTS AND gltests)
        set(flags "")
        if(threaded)
            set(flags THREADED)
        endif()
        qor_gl_test(${name}_gltest SOURCES ${gltests} DEPENDS ${name} ${ARG_TEST_DEPENDS}
                    ENVIRONMENTS ${ARG_GL_TEST_ENVIRONMENTS} ${flags})
    endif()
    if(QOR_BENCHMARKS AND benches)
        qor_executable(${name}_bench SOURCES ${benches}
                       DEPENDS ${name} benchmark::benchmark benchmark::benchmark_main)
        target_compile_definitions(${name}_bench PRIVATE QOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    endif()
    if(QOR_FUZZ)
        # <stem>_fuzz.cpp and <stem>_glfuzz.cpp take their seeds from fuzz/<stem>/.
        foreach(fuzzer IN LISTS fuzzers glfuzzers)
            get_filename_component(stem ${fuzzer} NAME_WE)
            string(REGEX REPLACE "_(gl)?fuzz$" "" parser ${stem})
            set(gl "")
            if(stem MATCHES "_glfuzz$")
                set(gl GL)
            endif()
            qor_fuzz_target(${name}_${stem} SOURCE ${fuzzer} DEPENDS ${name} ${ARG_TEST_DEPENDS}
                            SEEDS ${dir}/fuzz/${parser} DICT ${dir}/fuzz/${parser}.dict ${gl})
        endforeach()
    endif()
endfunction()
