# How every folder declares its targets:
#  - racelot_library(NAME [SOURCES a.cpp ...] [HEADERS a.h ...] DEPS ... [TEST_DEPS ...]): a
#    library of the current folder. Without SOURCES it takes every .cpp of the folder that is not
#    a test, a fuzz target or a source another library of the folder names, and every *_test.cpp
#    of the folder becomes its own test program linking it. HEADERS names the header-only headers
#    it owns when the folder holds more than one library (the include-layer check reads it);
#    TEST_HEADERS names the folder's header-only helpers of its tests, which belong to the tests
#    that include them rather than to the library.
#  - racelot_folder_tests(LIBS ...): every *_test.cpp of the current folder as its own program,
#    so that one unfinished test never stops the others from building.
#  - racelot_test(NAME SOURCES ... LIBS ...): one Google Test program, registered with ctest.
function(racelot_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} platform_testing GTest::gtest
                                        GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30
                       PROPERTIES ENVIRONMENT "RACELOT_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

function(racelot_folder_tests)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  if(NOT RACELOT_TESTS)
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(test_source ${tests})
    get_filename_component(test_name ${test_source} NAME_WE)
    racelot_test(${test_name} SOURCES ${test_source} LIBS ${ARG_LIBS})
  endforeach()
endfunction()

function(racelot_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;HEADERS;TEST_HEADERS;DEPS;TEST_DEPS" ${ARGN})
  if(ARG_SOURCES)
    list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    set(sources ${ARG_SOURCES})
    set_property(DIRECTORY APPEND PROPERTY RACELOT_CLAIMED_SOURCES ${sources})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_fuzz.cpp)
    get_property(claimed DIRECTORY PROPERTY RACELOT_CLAIMED_SOURCES)
    foreach(other ${tests} ${fuzzers} ${claimed})
      list(REMOVE_ITEM sources ${other})
    endforeach()
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  if(ARG_HEADERS)
    list(TRANSFORM ARG_HEADERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    set_property(TARGET ${name} PROPERTY RACELOT_HEADERS ${ARG_HEADERS})
  endif()
  if(ARG_TEST_HEADERS)
    list(TRANSFORM ARG_TEST_HEADERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    set_property(TARGET ${name} PROPERTY RACELOT_TEST_HEADERS ${ARG_TEST_HEADERS})
  endif()
  if(NOT ARG_SOURCES)
    set_property(TARGET ${name} PROPERTY RACELOT_FOLDER_LIBRARY ON)
    racelot_folder_tests(LIBS ${name} ${ARG_TEST_DEPS})
  endif()
endfunction()
