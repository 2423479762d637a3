# dw_add_library(<layer> DEPS <targets...>)
# Builds every .cpp of src/<layer> (subfolders included) into the static
# library dw_<layer>. Headers are included as "<layer>/uName.h". A folder
# without sources builds nothing yet.
function(dw_add_library layer)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE cpps CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT cpps)
    return()
  endif()
  file(GLOB_RECURSE others CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(dw_${layer} STATIC ${cpps} ${others})
  target_include_directories(dw_${layer} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(dw_${layer} PUBLIC ${ARG_DEPS})
endfunction()

# dw_register_tests(<target> [HEAVY <gtest filter>] [PROPERTIES ...])
# Registers each test case of a GoogleTest executable with CTest. The cases
# the HEAVY filter names (tens of thousands of instruments: minutes of one
# processor's work in a sanitizer build) tell CTest what they need: they
# count as four of the parallel slots, run one at a time (lock
# "large_projects"), carry the label "heavy" and a time limit of their own,
# so a full parallel run never starves them; the rest run as usual.
function(dw_register_tests target)
  cmake_parse_arguments(ARG "" "HEAVY" "PROPERTIES" ${ARGN})
  set(common DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  if(NOT ARG_HEAVY)
    gtest_discover_tests(${target} ${common} PROPERTIES ${ARG_PROPERTIES})
    return()
  endif()
  gtest_discover_tests(${target} ${common} TEST_FILTER "-${ARG_HEAVY}"
                       PROPERTIES ${ARG_PROPERTIES})
  gtest_discover_tests(${target} ${common} TEST_FILTER "${ARG_HEAVY}"
                       PROPERTIES ${ARG_PROPERTIES} PROCESSORS 4 RESOURCE_LOCK large_projects
                                  LABELS heavy TIMEOUT 5400)
endfunction()

# dw_add_test(<name> DEPS <targets...> [HEAVY <gtest filter>])
# Builds every .cpp of the calling tests/ folder, with the shared test main
# (a QApplication on the offscreen platform), into one GoogleTest executable
# and registers each test case with CTest (HEAVY: see dw_register_tests).
function(dw_add_test name)
  cmake_parse_arguments(ARG "" "HEAVY" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  foreach(dep IN LISTS ARG_DEPS)
    if(dep MATCHES "^dw_" AND NOT TARGET ${dep})
      return()
    endif()
  endforeach()
  add_executable(${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/test_main.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} Qt6::Widgets GTest::gtest Threads::Threads)
  dw_register_tests(${name} HEAVY "${ARG_HEAVY}" PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
