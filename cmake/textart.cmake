# Screens in and out of the text-art formats and PNG pictures (scrtool export
# and import), their tests and benchmark.

# libansilove renders the pictures; Debian ships no pkg-config file for it.
# VEMRA_ANSILOVE=OFF builds without it even where it is installed, as a
# machine without it would (the PNG export then says so, its tests skip).
option(VEMRA_ANSILOVE "Render PNG pictures with libansilove when it is installed" ON)
if(VEMRA_ANSILOVE)
  find_path(ANSILOVE_INCLUDE_DIR ansilove.h)
  find_library(ANSILOVE_LIBRARY ansilove)
endif()

# ---- the glyph renderer: libansilove, loaded when a picture is first drawn ---
# It draws the PNG export and the terminal's pixel display alike. Every
# program loads the library (by its soname) on first use, so none needs it
# to start: scrtool's other commands and the text display run without it.
add_library(vemra_glyphs STATIC ${CMAKE_SOURCE_DIR}/src/glyphs/vga_glyphs.cpp)
target_include_directories(vemra_glyphs PUBLIC ${CMAKE_SOURCE_DIR}/src)
if(VEMRA_ANSILOVE AND ANSILOVE_INCLUDE_DIR AND ANSILOVE_LIBRARY)
  file(REAL_PATH ${ANSILOVE_LIBRARY} VEMRA_ANSILOVE_REAL)
  get_filename_component(VEMRA_ANSILOVE_REAL ${VEMRA_ANSILOVE_REAL} NAME)
  string(REGEX MATCH "^libansilove\\.so\\.[0-9]+" VEMRA_ANSILOVE_SONAME "${VEMRA_ANSILOVE_REAL}")
  if(NOT VEMRA_ANSILOVE_SONAME)
    set(VEMRA_ANSILOVE_SONAME libansilove.so.1)
  endif()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VEMRA_GLYPHS_PNG REQUIRED IMPORTED_TARGET libpng)
  target_include_directories(vemra_glyphs PRIVATE ${ANSILOVE_INCLUDE_DIR})
  target_compile_definitions(vemra_glyphs PRIVATE VEMRA_HAVE_ANSILOVE=1
                             VEMRA_ANSILOVE_SONAME="${VEMRA_ANSILOVE_SONAME}")
  target_link_libraries(vemra_glyphs PRIVATE PkgConfig::VEMRA_GLYPHS_PNG ${CMAKE_DL_LIBS})
  set(VEMRA_HAVE_PNG ON)
elseif(NOT VEMRA_ANSILOVE)
  message(STATUS "Built without libansilove (VEMRA_ANSILOVE=OFF): scrtool cannot export PNG "
                 "pictures, and the terminal shows text only")
  set(VEMRA_HAVE_PNG OFF)
else()
  message(WARNING "libansilove not found (apt-get install libansilove-dev): "
                  "scrtool cannot export PNG pictures, `make pictures` cannot run, "
                  "and the terminal shows text only")
  set(VEMRA_HAVE_PNG OFF)
endif()
target_link_libraries(vemra_terminal PUBLIC vemra_glyphs)

file(GLOB VEMRA_TEXTART_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/textart/*.cpp)
add_library(vemra_textart STATIC ${VEMRA_TEXTART_SOURCES})
target_link_libraries(vemra_textart PUBLIC vemra_screensrc vemra_glyphs)
target_link_libraries(scrtool PRIVATE vemra_textart)
if(VEMRA_HAVE_PNG)
  add_library(vemra_ansilove_lazy STATIC ${CMAKE_SOURCE_DIR}/tools/textart/lazy/ansilove_lazy.cpp)
  target_include_directories(vemra_ansilove_lazy PRIVATE ${CMAKE_SOURCE_DIR}/tools)
  target_link_libraries(vemra_ansilove_lazy PUBLIC vemra_glyphs)
  target_link_libraries(scrtool PRIVATE vemra_ansilove_lazy)
  target_compile_definitions(scrtool PRIVATE VEMRA_LAZY_ANSILOVE=1)
endif()

# ---- tests ------------------------------------------------------------------------
if(TARGET unit_tests)
  target_link_libraries(unit_tests PRIVATE vemra_textart)
  if(VEMRA_HAVE_PNG)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(VEMRA_LIBPNG REQUIRED IMPORTED_TARGET libpng)
    target_link_libraries(unit_tests PRIVATE PkgConfig::VEMRA_LIBPNG)
    target_compile_definitions(unit_tests PRIVATE VEMRA_TEST_PNG=1 VEMRA_TEST_ANSILOVE=1)
    # The ANSI export is also read back by libansilove's own ANSI reader.
    target_include_directories(unit_tests PRIVATE ${ANSILOVE_INCLUDE_DIR})
    target_link_libraries(unit_tests PRIVATE ${ANSILOVE_LIBRARY})
  endif()
  add_executable(visible_cells ${CMAKE_SOURCE_DIR}/tests/e2e/visible_cells.cpp)
  add_dependencies(unit_tests visible_cells)
  add_test(NAME e2e_textart_cat COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/textart_cat_test.sh)
  set_tests_properties(e2e_textart_cat PROPERTIES
    ENVIRONMENT "VEMRA_BIN_DIR=${CMAKE_RUNTIME_OUTPUT_DIRECTORY};VEMRA_DATA_DIR=${VEMRA_BUILD_DATADIR}"
    SKIP_RETURN_CODE 77
    TIMEOUT 180)
endif()

# ---- benchmark ---------------------------------------------------------------------
if(VEMRA_BENCH AND TARGET bench)
  add_executable(textart_bench ${CMAKE_SOURCE_DIR}/bench/textart_bench.cpp)
  target_link_libraries(textart_bench PRIVATE vemra_textart)
  if(VEMRA_HAVE_PNG)
    target_link_libraries(textart_bench PRIVATE ${ANSILOVE_LIBRARY})
  endif()
  target_compile_definitions(textart_bench PRIVATE VEMRA_BENCH_DATADIR="${VEMRA_BUILD_DATADIR}")
  add_dependencies(textart_bench vemra_data)
  add_custom_target(textart_bench_run COMMAND textart_bench DEPENDS textart_bench USES_TERMINAL
    COMMENT "Running the export and import benchmark")
  add_dependencies(bench textart_bench_run)
endif()
