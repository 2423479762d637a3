# dw_add_library(<layer> DEPS <targets...>)
# Builds every .cpp of src/<layer> into the static library dw_<layer>.
# Headers are included as "<layer>/uName.h".
function(dw_add_library layer)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(dw_${layer} STATIC ${srcs})
  target_include_directories(dw_${layer} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(dw_${layer} PUBLIC ${ARG_DEPS})
endfunction()

# dw_add_test(<name> DEPS <targets...>)
# Builds every .cpp of the calling tests/ folder into one GoogleTest
# executable and registers each test case with CTest. GUI tests run on the
# offscreen platform.
function(dw_add_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
