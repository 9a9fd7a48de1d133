# The program's version. The release number is project()'s; a build from a git
# checkout adds how many commits lead to it and the commit itself, so that the
# package of every later commit of main sorts above the one before and
# `apt install ./qorvtem1d_*.deb` replaces an installed build
# (1.0.0+git1234.gabcdef12: dpkg compares 1234 as a number). A build from an
# unpacked source archive is the plain release number.
set(QORV_VERSION ${PROJECT_VERSION})
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE qorv_git_dir
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE qorv_git_dir_failed)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE qorv_git_count
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE qorv_git_count_failed)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=8 HEAD
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE qorv_git_commit
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE qorv_git_commit_failed)
  if(NOT qorv_git_dir_failed AND NOT qorv_git_count_failed AND NOT qorv_git_commit_failed
     AND qorv_git_count MATCHES "^[0-9]+$" AND qorv_git_commit MATCHES "^[0-9a-f]+$")
    set(QORV_VERSION "${PROJECT_VERSION}+git${qorv_git_count}.g${qorv_git_commit}")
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
