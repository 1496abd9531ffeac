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

# quorvel_test(name folder DEPS ...): one gtest executable per test folder;
# every test case runs in its own process through gtest_discover_tests.
function(quorvel_test name dir)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  _quorvel_sources(srcs ${dir})
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} test_support GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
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
