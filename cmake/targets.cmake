set(PHONE_PRODUCT_OPTIONS -fno-exceptions -fno-rtti)
if(PHONE_FUZZ)
    list(APPEND PHONE_PRODUCT_OPTIONS -O1 -fsanitize=fuzzer-no-link) # only the product guides the fuzzer
endif()

# add_floor(<target> <folder> [USES <target or library>...])
#
# A floor is a folder: every source file directly in it, built as one library that links only what it
# may use. Its headers are included by the folder's name ("core/klist.h").
function(add_floor target folder)
    cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "USES")
    get_filename_component(folder ${folder} ABSOLUTE)
    get_filename_component(include_root ${folder} DIRECTORY)
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
    list(REMOVE_ITEM sources ${folder}/main.cpp)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${include_root})
    target_compile_options(${target} PRIVATE ${PHONE_PRODUCT_OPTIONS})
    target_link_libraries(${target} PUBLIC ${ARG_USES})
endfunction()

# add_program(<name> <main file> USES <target>...)
#
# A cross build also gets emulated/<name>, a script that runs the program on this machine.
function(add_program name main)
    cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "USES")
    add_executable(${name} ${main})
    target_compile_options(${name} PRIVATE ${PHONE_PRODUCT_OPTIONS})
    target_link_libraries(${name} PRIVATE ${ARG_USES})
    if(CMAKE_CROSSCOMPILING_EMULATOR)
        list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "' '" emulator)
        file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/emulated/${name}
             CONTENT "#!/bin/sh\nexec '${emulator}' '$<TARGET_FILE:${name}>' \"$@\"\n"
             FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    endif()
endfunction()

# add_test_library(<target> <folder> [OBJECT] [USES <target or library>...]): fixtures that several suites
# share. OBJECT links all of it into each suite, for code that nothing calls by name.
function(add_test_library target folder)
    if(NOT PHONE_TESTS)
        return()
    endif()
    cmake_parse_arguments(PARSE_ARGV 2 ARG "OBJECT" "" "USES")
    get_filename_component(folder ${folder} ABSOLUTE)
    get_filename_component(include_root ${folder} DIRECTORY)
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
    if(ARG_OBJECT)
        add_library(${target} OBJECT ${sources})
    else()
        add_library(${target} STATIC ${sources})
    endif()
    target_include_directories(${target} PUBLIC ${include_root})
    target_link_libraries(${target} PUBLIC ${ARG_USES} GTest::gmock)
endfunction()

# add_test_suite(<name> <folder> [USES <target or library>...] [RUNS <program>...])
#
# Every source file in the folder, as one executable. CTest runs each test in a process of its own, so
# globals start fresh. RUNS names the programs that the tests start.
function(add_test_suite name folder)
    if(NOT PHONE_TESTS OR PHONE_FUZZ)
        return()
    endif()
    cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "USES;RUNS")
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
    add_executable(${name}_test ${sources})
    target_link_libraries(${name}_test PRIVATE ${ARG_USES} test_support GTest::gmock_main)
    set_target_properties(${name}_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/suites)
    if(ARG_RUNS)
        add_dependencies(${name}_test ${ARG_RUNS})
    endif()
    gtest_discover_tests(${name}_test TEST_PREFIX ${name}. DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         NO_PRETTY_VALUES)
endfunction()
