# Helpers that turn a folder into a target. Sources are globbed so that adding
# a file needs no edit here; CONFIGURE_DEPENDS re-globs on every build.

function(_quorvel_sources out dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  set(${out} ${_srcs} PARENT_SCOPE)
endfunction()

# quorvel_library(name folder DEPS ...): a shared library of the folder's
# sources (an interface library while the folder has none yet). Shared, so
# that the game-logic module loaded at run time binds to the same engine,
# launcher and SDK instances as the player.
function(quorvel_library name dir)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  _quorvel_sources(srcs ${dir})
  if(srcs)
    add_library(${name} SHARED ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# Tests whose program starts threads carry the label "threaded";
# scripts/tsan.sh builds quorvel_threaded_tests and runs `ctest -L threaded`
# under ThreadSanitizer.
function(_quorvel_threaded_targets)
  if(NOT TARGET quorvel_threaded_tests)
    add_custom_target(quorvel_threaded_tests)
  endif()
  add_dependencies(quorvel_threaded_tests ${ARGN})
endfunction()

# quorvel_test(name folder [THREADED] DEPS ...): one gtest executable per test
# folder; every test case runs in its own process through
# gtest_discover_tests. THREADED: the program starts threads (a loopback
# server, an HTTP client, a web request, a thread of the test's own).
function(quorvel_test name dir)
  cmake_parse_arguments(A "THREADED" "" "DEPS" ${ARGN})
  _quorvel_sources(srcs ${dir})
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} test_support GTest::gtest_main GTest::gmock)
  set(labels)
  if(A_THREADED)
    set(labels LABELS threaded)
    _quorvel_threaded_targets(${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 ${labels})
endfunction()

# quorvel_threaded_test(test TARGETS ...): marks a test added with add_test
# (e.g. an end-to-end script) whose programs start threads; TARGETS are the
# targets it runs.
function(quorvel_threaded_test test)
  cmake_parse_arguments(A "" "" "TARGETS" ${ARGN})
  set_property(TEST ${test} APPEND PROPERTY LABELS threaded)
  if(A_TARGETS)
    _quorvel_threaded_targets(${A_TARGETS})
  endif()
endfunction()

function(quorvel_bench name dir)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  _quorvel_sources(srcs ${dir})
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
  if(TARGET test_support)
    target_link_libraries(${name} PRIVATE test_support)
  endif()
endfunction()
