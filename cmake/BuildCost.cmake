# What a build costs: a fresh clone is built and tested on two cores within CI's
# budget (scripts/ci-budget measures it). Included before any target is declared.

# Line tables only by default: full debug information was a fifth of every compile,
# most of the link and of the build folder's size, and backtraces keep their file
# and line. A debugger's full view is one variable away: `make build DEBUG_INFO=-g`
# (-DQUILLORA_DEBUG_INFO=-g).
set(QUILLORA_DEBUG_INFO -g1 CACHE STRING "Debug information of the optimised build: -g1 (line tables) or -g (full)")
foreach(language C CXX)
  set(CMAKE_${language}_FLAGS_RELWITHDEBINFO "-O2 ${QUILLORA_DEBUG_INFO} -DNDEBUG")
endforeach()

# Unity builds: each target compiles its sources sixteen to a file, so the Qt, standard
# library and GoogleTest headers are parsed, and their templates made, once for sixteen
# sources (measured: eight to a file took half the time of one, sixteen a quarter less
# again). A name of a file's own (in an anonymous namespace) is therefore unique within
# its target. -DCMAKE_UNITY_BUILD=OFF compiles one source at a time, as a tool that
# reads single files may want.
set(CMAKE_UNITY_BUILD ON CACHE BOOL "Compile each target's sources several to a file")
set(CMAKE_UNITY_BUILD_BATCH_SIZE 16 CACHE STRING "How many sources a unity file holds")

# LLVM's linker (scripts/deps installs it): it links a test binary in a third of
# the CPU time GNU ld takes, and in less than mold takes.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld QUILLORA_HAS_LLD)
if(QUILLORA_HAS_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# scripts/ci-budget asks for the CPU time of every compile and link (QUILLORA_STEP_TIMES
# names the log, at configure time): ninja's log holds wall times, which a busy machine
# stretches.
if(DEFINED ENV{QUILLORA_STEP_TIMES})
  set(step_time ${PROJECT_SOURCE_DIR}/scripts/step-time $ENV{QUILLORA_STEP_TIMES})
  foreach(language C CXX)
    set(CMAKE_${language}_COMPILER_LAUNCHER ${step_time} ${CMAKE_${language}_COMPILER_LAUNCHER})
    set(CMAKE_${language}_LINKER_LAUNCHER ${step_time})
  endforeach()
endif()
