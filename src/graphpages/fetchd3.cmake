# Puts the pinned d3 build, checked, where the graph page's resources take it from:
# `cmake -DOUTPUT_DIR=<folder> -DWORK_DIR=<folder> -DTARBALL_SHA512=<hex> -DSCRIPT_SHA384=<hex> -P fetchd3.cmake`.
# The npm package is fetched with `npm pack` only when no tarball with the pinned
# hash is already in WORK_DIR; nothing from it runs here.
cmake_minimum_required(VERSION 3.25)

set(tarball "${WORK_DIR}/d3-7.9.2.tgz")

# A file that is not the pinned one is removed and stops the build.
function(check_hash algorithm file expected)
  file(${algorithm} "${file}" found)
  if(NOT found STREQUAL expected)
    file(REMOVE "${file}")
    message(FATAL_ERROR "${file}: its ${algorithm} is ${found}, but the pinned d3 7.9.2 has ${expected}. "
                        "The file was removed and nothing of it was used.")
  endif()
endfunction()

set(have_tarball FALSE)
if(EXISTS "${tarball}")
  file(SHA512 "${tarball}" found)
  if(found STREQUAL TARBALL_SHA512)
    set(have_tarball TRUE)
  endif()
endif()

if(NOT have_tarball)
  find_program(NPM npm)
  if(NOT NPM)
    message(FATAL_ERROR "npm is needed once to fetch d3 7.9.2 for the graph page; scripts/deps installs it.")
  endif()
  file(MAKE_DIRECTORY "${WORK_DIR}")
  file(REMOVE "${tarball}")
  execute_process(COMMAND "${NPM}" pack d3@7.9.2 --ignore-scripts --pack-destination "${WORK_DIR}"
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT EXISTS "${tarball}")
    message(FATAL_ERROR "npm pack d3@7.9.2 failed (${status}): ${errors}")
  endif()
  check_hash(SHA512 "${tarball}" "${TARBALL_SHA512}")
endif()

set(unpacked "${WORK_DIR}/unpacked")
file(REMOVE_RECURSE "${unpacked}")
file(ARCHIVE_EXTRACT INPUT "${tarball}" DESTINATION "${unpacked}" PATTERNS package/dist/d3.min.js package/LICENSE)
check_hash(SHA384 "${unpacked}/package/dist/d3.min.js" "${SCRIPT_SHA384}")

file(MAKE_DIRECTORY "${OUTPUT_DIR}")
file(COPY_FILE "${unpacked}/package/LICENSE" "${OUTPUT_DIR}/LICENSE")
# Last, so the build only counts the script as made once it passed every check.
file(COPY_FILE "${unpacked}/package/dist/d3.min.js" "${OUTPUT_DIR}/d3.v7.min.js")
