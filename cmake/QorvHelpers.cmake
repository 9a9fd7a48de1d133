# Small helpers so that a subsystem's CMakeLists.txt stays a few lines long.
# Sources are globbed per folder: adding a file to a subsystem needs no edit here.

# qorv_shared_pch(<target> <kind> <headers...>)
# One precompiled header for every target of a kind (pure libraries, window
# libraries, test programs, window test programs): the kind's owner compiles
# it, the others reuse it. GCC takes a precompiled header in a file that
# defines more macros than the header was made with, but refuses it (with
# -Winvalid-pch, and reads the headers instead) in one that lacks any, such as
# the QT_<module>_LIB macro of a Qt module the owner links and the file's
# target does not. Where the targets of a kind link different Qt modules,
# qorv_pch_owner makes an owner with the modules all of them share; otherwise
# the first target of the kind owns it.
function(qorv_shared_pch target kind)
  get_property(owner GLOBAL PROPERTY QORV_PCH_OWNER_${kind})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${ARGN})
    set_property(GLOBAL PROPERTY QORV_PCH_OWNER_${kind} ${target})
  endif()
endfunction()

# qorv_pch_owner(<kind> LIBS <targets...> OPTIONS <options...> HEADERS <headers...>)
# A target that only compiles the precompiled header of a kind, linking LIBS
# (the Qt modules every target of the kind links) and built with OPTIONS (those
# of the kind's targets).
function(qorv_pch_owner kind)
  cmake_parse_arguments(ARG "" "" "LIBS;OPTIONS;HEADERS" ${ARGN})
  set(src ${CMAKE_BINARY_DIR}/pch_owners/${kind}.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// Only here to compile the shared precompiled header.\n")
  endif()
  add_library(qorv_pch_${kind} OBJECT ${src})
  target_link_libraries(qorv_pch_${kind} PRIVATE ${ARG_LIBS})
  target_compile_options(qorv_pch_${kind} PRIVATE ${ARG_OPTIONS})
  target_precompile_headers(qorv_pch_${kind} PRIVATE ${ARG_HEADERS})
  set_property(GLOBAL PROPERTY QORV_PCH_OWNER_${kind} qorv_pch_${kind})
endfunction()

# qorv_pure_library(<target> [PCH <kind>] DEPS <targets...>)
# A Qt-free static library from the *.cpp files of the current source folder
# (not of its ui/ subfolder). A library built with floating-point options of
# its own names a precompiled header kind of its own.
function(qorv_pure_library target)
  cmake_parse_arguments(ARG "" "PCH" "DEPS" ${ARGN})
  if(NOT ARG_PCH)
    set(ARG_PCH PURE)
  endif()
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
  # The standard headers are parsed once for all the pure libraries.
  qorv_shared_pch(${target} ${ARG_PCH} ${QORV_STD_PCH})
  # Built file by file: their time goes into optimising their own loops at
  # -O3 rather than into headers, and their files keep file-local helpers of
  # the same names (a reader's asker, its column finders).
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
  # compile: parse them once for all the window libraries.
  qorv_shared_pch(${target} QT ${QORV_STD_PCH} ${QORV_QT_PCH})
  qorv_unity(${target})
endfunction()

# Standard and Qt headers nearly every test, library or window source includes.
set(QORV_STD_PCH <algorithm> <cmath> <cstdlib> <cstring> <filesystem> <fstream>
    <functional> <map> <memory> <numbers> <optional> <random> <set> <sstream> <string> <vector>)
set(QORV_TEST_PCH <gtest/gtest.h> ${QORV_STD_PCH})
set(QORV_QT_PCH <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QFile> <QImage> <QLabel>
    <QLineEdit> <QMenu> <QPainter> <QPushButton> <QSpinBox> <QString> <QTableWidget> <QTemporaryDir>
    <QTimer> <QToolButton> <QWidget>)

# Unity builds: the sources of a test program (and of a window library) are compiled
# a batch at a time as one file, so the headers every file includes are read,
# and the templates they all use are instantiated and compiled, once per batch
# instead of once per file. Anonymous-namespace helpers of the files of one
# target must therefore have distinct names. OFF builds file by file (to find
# such a clash, or to rebuild a single file quickly while editing).
option(QORV_UNITY_BUILD "Compile the sources of each test program and window library in batches" ON)
set(QORV_UNITY_BATCH 16 CACHE STRING "Sources per unity batch")

function(qorv_unity target)
  if(QORV_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QORV_UNITY_BATCH})
  endif()
endfunction()

# qorv_test_settings(<target> [QT])
# What every test program shares: test code at -Og (the libraries it calls keep
# their optimisation), the test headers through a precompiled header, unity
# batches, and the folders of the test data.
function(qorv_test_settings target)
  cmake_parse_arguments(ARG "QT" "" "" ${ARGN})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Og>)
  if(ARG_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    qorv_shared_pch(${target} QT_TEST ${QORV_TEST_PCH} ${QORV_QT_PCH})
  else()
    qorv_shared_pch(${target} TEST ${QORV_TEST_PCH})
  endif()
  qorv_unity(${target})
  if(QORV_UNITY_BUILD)
    # GCC warns of a class with a base or member from an anonymous namespace
    # unless the class is defined in the file being compiled, which in a batch
    # every test file is not; a test's fixture is still local to its file.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  target_compile_definitions(${target} PRIVATE QORV_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
                             QORV_REALDATA_DIR="${QORV_REALDATA_DIR}")
endfunction()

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
  if(ARG_QT)
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} qorv_qt_test_main GTest::gtest GTest::gmock Qt6::Widgets Qt6::Test)
    qorv_test_settings(${target} QT)
  else()
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} qorv_test_main GTest::gtest GTest::gmock)
    qorv_test_settings(${target})
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# Every window library links Qt Widgets (and through it Gui and Core); some add
# Network, Svg, PrintSupport or OpenGL.
qorv_pch_owner(QT LIBS Qt6::Widgets OPTIONS $<$<CONFIG:Release>:-O2> HEADERS ${QORV_STD_PCH} ${QORV_QT_PCH})
