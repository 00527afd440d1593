# One CTest entry per GoogleTest suite of a test binary: the suite's cases run one
# after another in one process (`--gtest_filter=Suite.*`). Each process of ours loads
# some two hundred shared libraries (Qt and its web engine, FFmpeg, OpenBLAS) and
# connects to its X server before the first case runs, about half a CPU-second: as
# much as a typical case. A case leaves nothing behind for the next one (each takes a
# TempHome of its own), and the output of a failed entry names the failed cases.
#
# The suites are listed when ctest starts, as gtest_discover_tests does in its
# PRE_TEST mode, and listed again only once the binary or its registration changed.
set(QUILLORA_TEST_SUITES_LISTER ${CMAKE_CURRENT_LIST_DIR}/TestSuitesList.cmake)

# quillora_add_test_suites(<target> [TEST_PREFIX <prefix>] [PROPERTIES <name> <value> ...]
#                          [ISOLATED_SUITES <suite> ...])
# Names each entry <prefix><suite>; every entry gets the given test properties. The
# cases of an isolated suite get an entry and a process each, <prefix><suite>.<case>:
# for suites whose cases change what the application keeps for the whole process
# (its shared managers, a main window's leftovers).
function(quillora_add_test_suites target)
  cmake_parse_arguments(ARG "" "TEST_PREFIX" "PROPERTIES;ISOLATED_SUITES" ${ARGN})
  set(stem "${CMAKE_CURRENT_BINARY_DIR}/${target}_${ARG_TEST_PREFIX}suites")
  set(properties "")
  foreach(item IN LISTS ARG_PROPERTIES)
    string(APPEND properties " [==[${item}]==]")
  endforeach()
  file(GENERATE OUTPUT "${stem}_include.cmake" CONTENT
"set(executable [==[$<TARGET_FILE:${target}>]==])
set(listed [==[${stem}.cmake]==])
if(NOT EXISTS \"\${listed}\" OR \"\${executable}\" IS_NEWER_THAN \"\${listed}\"
   OR \"\${CMAKE_CURRENT_LIST_FILE}\" IS_NEWER_THAN \"\${listed}\")
  set(prefix [==[${ARG_TEST_PREFIX}]==])
  set(working_directory [==[${CMAKE_CURRENT_BINARY_DIR}]==])
  set(properties${properties})
  set(isolated_suites [==[${ARG_ISOLATED_SUITES}]==])
  include([==[${QUILLORA_TEST_SUITES_LISTER}]==])
endif()
include(\"\${listed}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${stem}_include.cmake")
endfunction()
