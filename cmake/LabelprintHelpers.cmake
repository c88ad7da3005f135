# lp_add_library(NAME <target> [PUBLIC <deps...>] [PRIVATE <deps...>]): a subsystem library
# from every .cpp of the current source folder. Headers are included as "<subsystem>/<file>.h"
# from src/. PUBLIC lists what the library's headers include (its users need it too), PRIVATE
# what only its sources use; a static library still hands its private libraries to the linker.
function(lp_add_library)
  cmake_parse_arguments(A "" "NAME" "PUBLIC;PRIVATE" ${ARGN})
  if(A_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "lp_add_library(${A_NAME}): unexpected ${A_UNPARSED_ARGUMENTS}")
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${A_NAME} STATIC ${srcs})
  target_include_directories(${A_NAME} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${A_NAME} PUBLIC ${A_PUBLIC} PRIVATE ${A_PRIVATE})
endfunction()

# lp_add_gtest(NAME <exe> LIBS <deps...> [GUI]): one test executable from every .cpp of the
# current folder, registered test by test with CTest. Tests run on Qt's offscreen platform; the
# shared main() also provides a private runtime folder.
function(lp_add_gtest)
  cmake_parse_arguments(A "GUI" "NAME" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${A_NAME} ${srcs})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} lp_test_support GTest::gtest GTest::gmock)
  target_compile_definitions(${A_NAME} PRIVATE
    LP_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    LP_BUILD_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${A_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
endfunction()
