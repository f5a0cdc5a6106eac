# Shared build rules: warnings, sanitizers and the one-target-per-folder helpers.

add_compile_definitions(_GLIBCXX_ASSERTIONS)

if(QUARNEL_SANITIZE)
  set(_san "-fsanitize=${QUARNEL_SANITIZE}")
  if(QUARNEL_SANITIZE MATCHES "undefined")
    string(APPEND _san " -fno-sanitize-recover=undefined")
  endif()
  string(APPEND CMAKE_CXX_FLAGS " ${_san} -fno-omit-frame-pointer")
  string(APPEND CMAKE_C_FLAGS " ${_san} -fno-omit-frame-pointer")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " ${_san}")
  string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${_san}")
endif()

if(QUARNEL_FUZZ)
  string(APPEND CMAKE_CXX_FLAGS " -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -fsanitize=address,undefined")
endif()

function(quarnel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # GCC 12 reports false overlaps in std::string concatenation at -O3 (GCC bug 105329).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

# quarnel_layer(<name> [DEPS libs...] [PACKAGES imported targets...]):
# one static library of every .cpp in the calling folder.
function(quarnel_layer name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(quarnel_${name} STATIC ${srcs})
  target_include_directories(quarnel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(quarnel_${name} PUBLIC ${ARG_DEPS})
  quarnel_warnings(quarnel_${name})
endfunction()

# quarnel_test_folder(<name> [SOURCES files...] [LIBS libs...]): one GoogleTest program of the
# given sources, else of every .cpp in the calling folder. Tests whose name contains "Race" also
# carry the label "race".
function(quarnel_test_folder name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(ARG_SOURCES)
    set(srcs ${ARG_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT srcs)
    return()
  endif()
  set(exe quarnel_${name}_tests)
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE ${ARG_LIBS} quarnel_test_support GTest::gtest_main
                                       GTest::gmock)
  quarnel_warnings(${exe})
  # Tests run in a time zone west of Greenwich, so that a missing conversion between local time
  # and GMT shows on any machine.
  set(zone "TZ=XST+3:30")
  gtest_discover_tests(${exe} TEST_FILTER "-*Race*" DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 ENVIRONMENT "${zone}")
  gtest_discover_tests(${exe} TEST_FILTER "*Race*" DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS race TIMEOUT 600 ENVIRONMENT "${zone}")
endfunction()

# quarnel_help_beside(<target>): the help pages (the folder "help" of the source tree) copied as
# "help" beside the target's executable, where the program looks for them; copied again whenever
# a page changes, so a page removed from the sources leaves the copy too. Call it in the folder
# that defines the target.
function(quarnel_help_beside target)
  file(GLOB pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/help/*)
  get_target_property(folder ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT folder)
    set(folder ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}_help.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${folder}/help
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/help ${folder}/help
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${pages}
    COMMENT "Copying the help beside ${target}"
    VERBATIM)
  add_custom_target(${target}_help DEPENDS ${stamp})
  add_dependencies(${target} ${target}_help)
endfunction()
