# The program's version. The release number is project()'s; a build from a git
# checkout adds the commit's time (UTC) and the commit itself, so that the
# package of every later commit of main sorts above the one before and
# `apt install ./qorvtem1d_*.deb` replaces an installed build
# (1.0.0+git20261218.100506.gabcdef12: dpkg compares the date and the time as
# numbers). The time, unlike a count of commits, is the same in a shallow
# clone, which holds only the last commit. A build from an unpacked source
# archive is the plain release number.
#
# QORV_COMMIT_EPOCH is the commit's time in seconds, for SOURCE_DATE_EPOCH
# (cmake/Packaging.cmake): empty outside a git checkout.
set(QORV_VERSION ${PROJECT_VERSION})
set(QORV_COMMIT_EPOCH "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE qorv_git_dir
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE qorv_git_dir_failed)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct:%h --abbrev=8 HEAD
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE qorv_git_head
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE qorv_git_head_failed)
  if(NOT qorv_git_dir_failed AND NOT qorv_git_head_failed AND qorv_git_head MATCHES "^([0-9]+):([0-9a-f]+)$")
    set(QORV_COMMIT_EPOCH ${CMAKE_MATCH_1})
    set(qorv_git_commit ${CMAKE_MATCH_2})
    # string(TIMESTAMP) reads the time from SOURCE_DATE_EPOCH, in UTC.
    set(qorv_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} ${QORV_COMMIT_EPOCH})
    string(TIMESTAMP qorv_git_time "%Y%m%d.%H%M%S" UTC)
    set(ENV{SOURCE_DATE_EPOCH} "${qorv_saved_epoch}")
    set(QORV_VERSION "${PROJECT_VERSION}+git${qorv_git_time}.g${qorv_git_commit}")
    # A commit or a checkout moves HEAD's log: configure again then, so the
    # version never lags behind the code it is built from.
    foreach(f ${qorv_git_dir}/HEAD ${qorv_git_dir}/logs/HEAD)
      if(EXISTS ${f})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${f})
      endif()
    endforeach()
  endif()
endif()
message(STATUS "qorvtem1d version ${QORV_VERSION}")
