# Writes the header that names this build: the release number, the commit of
# the checkout it was built from, and the system it is built for. Run at every
# build; the header is rewritten only when its text changes, so an unchanged
# checkout recompiles and relinks nothing. Outside a checkout, or without git,
# the commit is left empty.
#   cmake -DSOURCE_DIR=... -DNUMBER=1.0.0 -DPLATFORM=linux-x86_64 -DOUT=... -P build_version.cmake
set(commit "")
find_program(GIT_EXECUTABLE git)
if(GIT_EXECUTABLE)
  # A source tree unpacked inside some other checkout is not that checkout.
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE head_status ERROR_QUIET)
  file(REAL_PATH "${SOURCE_DIR}" source_path)
  if(top)
    file(REAL_PATH "${top}" top)
  endif()
  if(head_status EQUAL 0 AND head AND top STREQUAL source_path)
    set(commit ${head})
    # Tracked files changed since that commit: the build is not that commit.
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
                    OUTPUT_VARIABLE changes RESULT_VARIABLE status_status ERROR_QUIET)
    if(status_status EQUAL 0 AND NOT changes STREQUAL "")
      string(APPEND commit "-modified")
    endif()
  endif()
endif()

set(text "// Written by cmake/build_version.cmake at build time.
#pragma once
#define QUELLIN_VERSION_NUMBER \"${NUMBER}\"
#define QUELLIN_VERSION_COMMIT \"${commit}\"
#define QUELLIN_VERSION_PLATFORM \"${PLATFORM}\"
")
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
