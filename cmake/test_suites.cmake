# The ways every test suite is declared. A suite is one GoogleTest executable;
# ctest lists its cases when it runs them (so a Windows suite is listed under
# Wine, not at build time), and parameterised cases are named by their index.

# pavo_test_folders(DIR...): adds each test folder. A folder without its list
# stops the configure step: left out quietly, its tests would vanish unseen.
macro(pavo_test_folders)
  foreach(pavo_test_folder ${ARGN})
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${pavo_test_folder}/CMakeLists.txt)
      message(FATAL_ERROR "test folder ${pavo_test_folder} has no CMakeLists.txt: its tests would be left out")
    endif()
    add_subdirectory(${pavo_test_folder})
  endforeach()
endmacro()

# The executable and its case discovery, shared by the two kinds below.
#   SOURCES ...       the suite's sources
#   LIBS ...          what it links besides gtest_main
#   DEFINITIONS ...   compile definitions (paths of programs and work folders)
#   DEPENDS ...       targets built before it (programs it runs)
#   TIMEOUT s         per case
#   LABELS ...        ctest labels
#   LOCK name         a resource the cases hold (wine_desktop: the session's display)
#   FIXTURES ...      ctest fixtures the cases need
#   PREFIX p          before every case's name
#   SKIP_CODE n       the exit code that marks a case as skipped
#   OUTPUT_DIR dir    where the executable is written (a test drive)
#   EMULATOR cmd...   what runs every case in place of the tree's emulator;
#                     read when the cases are declared, hence given here
function(pavo_suite_ name)
  cmake_parse_arguments(S "" "TIMEOUT;LOCK;PREFIX;SKIP_CODE;OUTPUT_DIR"
      "SOURCES;LIBS;DEFINITIONS;DEPENDS;LABELS;FIXTURES;EMULATOR" ${ARGN})
  if(S_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "suite ${name}: unknown arguments ${S_UNPARSED_ARGUMENTS}")
  endif()
  add_executable(${name} ${S_SOURCES})
  target_link_libraries(${name} PRIVATE ${S_LIBS} GTest::gtest_main)
  if(S_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${S_DEFINITIONS})
  endif()
  if(S_DEPENDS)
    add_dependencies(${name} ${S_DEPENDS})
  endif()
  if(S_OUTPUT_DIR)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${S_OUTPUT_DIR})
  endif()
  if(S_EMULATOR)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${S_EMULATOR}")
  endif()
  set(properties)
  if(S_TIMEOUT)
    list(APPEND properties TIMEOUT ${S_TIMEOUT})
  endif()
  if(S_LOCK)
    list(APPEND properties RESOURCE_LOCK ${S_LOCK})
  endif()
  if(S_FIXTURES)
    list(APPEND properties FIXTURES_REQUIRED ${S_FIXTURES})
  endif()
  if(S_SKIP_CODE)
    list(APPEND properties SKIP_RETURN_CODE ${S_SKIP_CODE})
  endif()
  if(S_LABELS)
    list(APPEND properties LABELS ${S_LABELS})
  endif()
  set(prefix)
  if(S_PREFIX)
    set(prefix TEST_PREFIX ${S_PREFIX})
  endif()
  set(with_properties)
  if(properties)
    set(with_properties PROPERTIES ${properties})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES ${prefix} ${with_properties})
endfunction()

# pavo_native_suite(NAME ...): a suite of the native tree, run on the host.
function(pavo_native_suite name)
  if(PAVO_WINDOWS)
    message(FATAL_ERROR "native suite ${name} in the Windows tree")
  endif()
  pavo_suite_(${name} ${ARGN})
endfunction()

# pavo_wine_suite(NAME ...): a suite of the Windows tree, run under Wine
# through the cross-compiling emulator (or the one its target is given).
function(pavo_wine_suite name)
  if(NOT PAVO_WINDOWS)
    message(FATAL_ERROR "Wine suite ${name} in the native tree")
  endif()
  pavo_suite_(${name} ${ARGN})
endfunction()
