# Small helpers so that a subsystem's CMakeLists.txt stays a few lines long.
# Sources are globbed per folder: adding a file to a subsystem needs no edit here.

# qorv_pure_library(<target> DEPS <targets...>)
# A Qt-free static library from the *.cpp files of the current source folder
# (not of its ui/ subfolder).
function(qorv_pure_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT srcs)
    # A subsystem whose first sources are still to come: a header-only target
    # so that its dependants already link.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${srcs} ${hdrs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  # The standard headers are parsed once per library instead of once per file.
  target_precompile_headers(${target} PRIVATE ${QORV_STD_PCH})
endfunction()

# qorv_qt_library(<target> DIR <folder> DEPS <targets...>)
# A Qt library from the *.cpp files of <folder> (relative to the current
# source folder; "." for the folder itself), with AUTOMOC.
function(qorv_qt_library target)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR .)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.h)
  add_library(${target} STATIC ${srcs} ${hdrs})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  # Window code spends its time in Qt, not in its own loops: -O2 is what a
  # desktop program's interface is built with, and it compiles markedly faster
  # than -O3 (no floating-point result changes: no fast-math, no contraction).
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O2>)
  # Qt's widget headers cost more to parse than most of these files take to
  # compile: parse them once per library.
  target_precompile_headers(${target} PRIVATE ${QORV_STD_PCH} ${QORV_QT_PCH})
endfunction()

# Standard and Qt headers nearly every test, library or window source includes.
set(QORV_STD_PCH <algorithm> <cmath> <cstdlib> <cstring> <filesystem> <fstream>
    <functional> <map> <memory> <numbers> <optional> <random> <set> <sstream> <string> <vector>)
set(QORV_TEST_PCH <gtest/gtest.h> ${QORV_STD_PCH})
set(QORV_QT_PCH <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QFile> <QImage> <QLabel>
    <QLineEdit> <QMenu> <QPainter> <QPushButton> <QSpinBox> <QString> <QTableWidget> <QTemporaryDir>
    <QTimer> <QToolButton> <QWidget>)

# qorv_gtest(<target> [QT] [DIR <folder>] DEPS <targets...>)
# One test program from the *.cpp files of a test folder. QT tests get a main
# that selects the offscreen platform before QApplication starts.
function(qorv_gtest target)
  cmake_parse_arguments(ARG "QT" "DIR" "DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR .)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${target} ${srcs})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  if(ARG_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} qorv_qt_test_main GTest::gtest GTest::gmock Qt6::Widgets Qt6::Test)
  else()
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest_main GTest::gmock)
  endif()
  # Test code itself needs no heavy optimisation (the libraries it calls keep
  # theirs), and the test headers are the same in every file: -Og and one
  # precompiled header per program more than halve the suite's build time.
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Og>)
  target_precompile_headers(${target} PRIVATE ${QORV_TEST_PCH})
  if(ARG_QT)
    target_precompile_headers(${target} PRIVATE ${QORV_QT_PCH})
  endif()
  target_compile_definitions(${target} PRIVATE QORV_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
                             QORV_REALDATA_DIR="${QORV_REALDATA_DIR}")
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
