# What `cmake --install` puts where, and the Debian package `cpack -G DEB`
# makes of it. Only the program and its data are installed: the tests, the
# benchmarks and the example maker stay in the build folder.
include(GNUInstallDirs)

set(QORV_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(QORV_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/qorvtem1d)
set(QORV_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/qorvtem1d)

# The icon is drawn once (SVG); the PNG sizes of the hicolor theme are
# rendered from it at build time.
add_executable(qorv_render_icon ${QORV_PACKAGING_DIR}/render_icon.cpp)
target_link_libraries(qorv_render_icon PRIVATE Qt6::Gui Qt6::Svg)
set(QORV_ICON_SIZES 16 22 24 32 48 64 128 256)
set(QORV_ICON_PNGS)
set(QORV_ICON_ARGS)
foreach(size IN LISTS QORV_ICON_SIZES)
  set(png ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps/qorvtem1d.png)
  list(APPEND QORV_ICON_PNGS ${png})
  list(APPEND QORV_ICON_ARGS ${size} ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
set(QORV_ICON_FOLDERS ${QORV_ICON_PNGS})
list(TRANSFORM QORV_ICON_FOLDERS REPLACE "/qorvtem1d.png$" "")
add_custom_command(OUTPUT ${QORV_ICON_PNGS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QORV_ICON_FOLDERS}
  COMMAND qorv_render_icon ${QORV_PACKAGING_DIR}/qorvtem1d.svg ${QORV_ICON_ARGS}
  DEPENDS qorv_render_icon ${QORV_PACKAGING_DIR}/qorvtem1d.svg
  COMMENT "Rendering the program's icon")
add_custom_target(qorv_icons ALL DEPENDS ${QORV_ICON_PNGS})

# The resource compiler stores each file's modification time in the program
# (the icon's: when it was checked out), unless SOURCE_DATE_EPOCH gives one:
# the commit's time, so that two checkouts of a commit build the same program.
if(QORV_COMMIT_EPOCH)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR}/src/app PROPERTY RULE_LAUNCH_CUSTOM
               "${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${QORV_COMMIT_EPOCH}")
endif()

install(TARGETS qorvtem1d RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${QORV_PACKAGING_DIR}/qorvtem1d.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${QORV_PACKAGING_DIR}/qorvtem1d.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QORV_PACKAGING_DIR}/qorvtem1d.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
# The AppStream description software centres show.
install(FILES ${QORV_PACKAGING_DIR}/org.qorvtem1d.qorvtem1d.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual, with every picture it shows, keeping their relative paths.
set(QORV_MANUAL_FILE ${CMAKE_SOURCE_DIR}/docs/manual.html)
file(READ ${QORV_MANUAL_FILE} manual_text)
string(REGEX MATCHALL "src=\"[^\":]+\"" manual_pictures "${manual_text}")
list(TRANSFORM manual_pictures REPLACE "^src=\"(.*)\"$" "\\1")
list(REMOVE_DUPLICATES manual_pictures)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QORV_MANUAL_FILE})
install(FILES ${QORV_MANUAL_FILE} DESTINATION ${QORV_SHARE_DIR})
foreach(picture IN LISTS manual_pictures)
  get_filename_component(sub ${picture} DIRECTORY)
  install(FILES ${CMAKE_SOURCE_DIR}/docs/${picture} DESTINATION ${QORV_SHARE_DIR}/${sub})
endforeach()

# The example's data files by name: the program keeps a lock, an autosave
# copy and backups beside a file it opens, and those must never be installed
# from a source tree in which the example was opened.
set(QORV_EXAMPLE_FILES line1.tdf)
list(TRANSFORM QORV_EXAMPLE_FILES PREPEND ${CMAKE_SOURCE_DIR}/examples/)
install(FILES ${QORV_EXAMPLE_FILES} DESTINATION ${QORV_SHARE_DIR}/examples)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/THIRD-PARTY-NOTICES DESTINATION ${QORV_DOC_DIR})
# Debian's machine-readable copyright file, the changelog of this build and the
# manual page, compressed as Debian's policy has them (gzip -9n: no name or
# time stamp inside, so the same sources give the same package).
install(FILES ${QORV_PACKAGING_DIR}/copyright DESTINATION ${QORV_DOC_DIR})
set(QORV_MAINTAINER "qorvtem1d developers <qorvtem1d-devel@lists.qorvtem1d.org>"
    CACHE STRING "Maintainer of the Debian package (name <address>)")
execute_process(COMMAND git log -1 --format=%cD WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                OUTPUT_VARIABLE qorv_commit_date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT qorv_commit_date)
  set(qorv_commit_date "Fri, 18 Dec 2026 00:00:00 +0000")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/packaging/changelog
  "qorvtem1d (${QORV_VERSION}) unstable; urgency=medium\n\n"
  "  * Build ${QORV_VERSION} of qorvtem1d ${PROJECT_VERSION}.\n\n"
  " -- ${QORV_MAINTAINER}  ${qorv_commit_date}\n")
set(QORV_GZIPPED ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${CMAKE_BINARY_DIR}/packaging/qorvtem1d.1.gz)
add_custom_command(OUTPUT ${QORV_GZIPPED}
  COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9n -c ${QORV_PACKAGING_DIR}/qorvtem1d.1 > ${CMAKE_BINARY_DIR}/packaging/qorvtem1d.1.gz
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog ${QORV_PACKAGING_DIR}/qorvtem1d.1
  COMMENT "Compressing the changelog and the manual page")
add_custom_target(qorv_package_docs ALL DEPENDS ${QORV_GZIPPED})
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${QORV_DOC_DIR})
install(FILES ${CMAKE_BINARY_DIR}/packaging/qorvtem1d.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# ---- Debian package ----
set(CPACK_PACKAGE_NAME qorvtem1d)
set(CPACK_PACKAGE_VENDOR "qorvtem1d developers")
set(CPACK_PACKAGE_CONTACT "${QORV_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Interpretation of time-domain electromagnetic soundings")
# Debian wants the long description's lines under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "qorvtem1d loads, edits and inverts transient (TEM) electromagnetic\nsoundings with layered 1D earth models and shows the results as curves,\nsections, plan maps and a 3D fence diagram.")
set(CPACK_PACKAGE_VERSION ${QORV_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the binary links are found by dpkg-shlibdeps (libqt6svg6
# among them, which also brings the SVG icon plug-in the window icon needs).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, shared-mime-info, desktop-file-utils")
# The same commit gives the same package, byte for byte: cpack stamps every
# file of the package with SOURCE_DATE_EPOCH when it is set, and it is set to
# the commit's time unless the caller sets one. (Read by cpack when it runs.)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging/CPackProjectConfig.cmake)
if(QORV_COMMIT_EPOCH)
  file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
    "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n  set(ENV{SOURCE_DATE_EPOCH} ${QORV_COMMIT_EPOCH})\nendif()\n")
else()
  file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "")
endif()
include(CPack)

# Makes the package and checks its contents (about 15 s; label "package").
# The binary's hardening is checked as far as the build has it: all of it in
# a hardened build, all but the fortified calls in the checking build, none
# with QORV_HARDEN off.
if(QORV_BUILD_TESTS)
  if(NOT QORV_HARDEN)
    set(qorv_hardening none)
  elseif(QORV_SANITIZE)
    set(qorv_hardening checking)
  else()
    set(qorv_hardening full)
  endif()
  add_test(NAME package_contents
           COMMAND ${QORV_PACKAGING_DIR}/check_package.sh ${CMAKE_BINARY_DIR} ${qorv_hardening})
  # The checking build's programs are larger and slower to package and inspect.
  math(EXPR qorv_package_timeout "300 * ${QORV_TEST_TIMEOUT_SCALE}")
  set_tests_properties(package_contents PROPERTIES LABELS package TIMEOUT ${qorv_package_timeout})
endif()
