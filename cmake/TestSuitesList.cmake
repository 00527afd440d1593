# Run by ctest (see TestSuites.cmake) with `executable`, `listed`, `prefix`,
# `working_directory`, `properties` and `isolated_suites` set: writes to `listed` one
# add_test per suite that `executable --gtest_list_tests` names, or per case of an
# isolated suite.
execute_process(COMMAND "${executable}" --gtest_list_tests
  WORKING_DIRECTORY "${working_directory}"
  TIMEOUT 60
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${executable} failed (${status}):\n${output}${errors}")
endif()

set(property_arguments "")
foreach(item IN LISTS properties)
  string(APPEND property_arguments " [==[${item}]==]")
endforeach()

# A suite's line starts in the first column and ends its name with a dot:
# "Suite.", "Instance/Suite." or "Suite/0.  # TypeParam = …"; its cases follow,
# indented, with parameter texts that may hold any character, so only the suites'
# names are picked out of the text.
string(REGEX MATCHALL "(^|\n)[A-Za-z_][A-Za-z0-9_/]*\\." suites "${output}")
set(script "")
macro(add_entry name filter)
  string(APPEND script "add_test([==[${name}]==] [==[${executable}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${working_directory}]==]"
    "${property_arguments})\n")
endmacro()
foreach(match IN LISTS suites)
  string(REGEX REPLACE "^\n?(.*)\\.$" "\\1" suite "${match}")
  if(suite MATCHES "(^|/)DISABLED_")
    continue()
  endif()
  list(FIND isolated_suites "${suite}" isolated)
  if(isolated EQUAL -1)
    add_entry("${prefix}${suite}" "${suite}.*")
    continue()
  endif()
  # The suite's cases: the indented lines after its own, each name up to a space.
  string(REGEX MATCH "(^|\n)${suite}\\.[^\n]*((\n  [^\n]*)*)" block "${output}")
  string(REGEX MATCHALL "\n  [A-Za-z0-9_/]+" cases "${CMAKE_MATCH_2}")
  foreach(case IN LISTS cases)
    string(STRIP "${case}" case)
    if(NOT case MATCHES "^DISABLED_")
      add_entry("${prefix}${suite}.${case}" "${suite}.${case}")
    endif()
  endforeach()
endforeach()
file(WRITE "${listed}" "${script}")
