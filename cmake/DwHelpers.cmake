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

# dw_add_test(<name> DEPS <targets...>)
# Builds every .cpp of the calling tests/ folder, with the shared test main
# (a QApplication on the offscreen platform), into one GoogleTest executable
# and registers each test case with CTest.
function(dw_add_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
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
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
