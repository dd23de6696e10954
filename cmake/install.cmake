# What `make install` puts under the prefix: the programs, the display and
# input library (libvemra, static and shared) with its headers under
# <vemra/...>, a CMake package (vemra::vemra) and a pkg-config file, the data,
# the manual pages, bash completion and the licence.
#
# Everything is placed relative to the prefix, so `cmake --install --prefix`
# and DESTDIR staging both work; the programs find their data relative to
# their own executable (BINDIR/../share/vemra), the library falls back to the
# configured DATADIR.

include(CMakePackageConfigHelpers)

# ---- the library: the emulated PC, the terminal backend and the screen ------
# library in one. The objects are made once and go into both libraries.
set(VEMRA_LIB_PARTS vemra_pc vemra_keys vemra_glyphs vemra_terminal vemra_screen)
set_target_properties(${VEMRA_LIB_PARTS} PROPERTIES POSITION_INDEPENDENT_CODE ON)
set(VEMRA_LIB_OBJECTS)
foreach(part ${VEMRA_LIB_PARTS})
  list(APPEND VEMRA_LIB_OBJECTS $<TARGET_OBJECTS:${part}>)
endforeach()
set(VEMRA_STAGED_INCLUDE ${CMAKE_BINARY_DIR}/include)

add_library(vemra_lib STATIC ${VEMRA_LIB_OBJECTS})
add_library(vemra_lib_shared SHARED ${VEMRA_LIB_OBJECTS})
# What the parts link: terminfo; zlib, and libsixel where found, for the
# pixel display; libpng and the loader for its glyphs where libansilove is.
set(VEMRA_LIB_LINKS PkgConfig::NCURSESW ZLIB::ZLIB)
set(VEMRA_CONFIG_SIXEL OFF)
set(VEMRA_PC_REQUIRES "ncursesw zlib")
set(VEMRA_PC_LIBS "")
if(VEMRA_SIXEL_FOUND)
  list(APPEND VEMRA_LIB_LINKS PkgConfig::VEMRA_SIXEL)
  set(VEMRA_CONFIG_SIXEL ON)
  string(APPEND VEMRA_PC_REQUIRES " libsixel")
endif()
if(VEMRA_HAVE_PNG)
  list(APPEND VEMRA_LIB_LINKS PkgConfig::VEMRA_GLYPHS_PNG ${CMAKE_DL_LIBS})
  string(APPEND VEMRA_PC_REQUIRES " libpng")
  set(VEMRA_PC_LIBS "-ldl")
endif()
foreach(lib vemra_lib vemra_lib_shared)
  target_link_libraries(${lib} PUBLIC ${VEMRA_LIB_LINKS})
  target_include_directories(${lib} INTERFACE
    $<BUILD_INTERFACE:${VEMRA_STAGED_INCLUDE}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${lib} INTERFACE cxx_std_17)
endforeach()
set_target_properties(vemra_lib PROPERTIES OUTPUT_NAME vemra EXPORT_NAME vemra)
set_target_properties(vemra_lib_shared PROPERTIES OUTPUT_NAME vemra EXPORT_NAME vemra_shared
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
add_library(vemra::vemra ALIAS vemra_lib)

# ---- public headers -----------------------------------------------------------
# Installed as they are in the sources; <vemra/vemra.h> brings them all. They
# go to <vemra/platform/...> as they always did, whichever part of the tree
# they come from (SOURCE=INSTALLED), so each is staged under its installed
# name with the project's includes renamed to match. Test hooks and other
# internal parts live in *_internal.h headers, which are never installed: a
# public header may include only other public headers.
set(VEMRA_PUBLIC_HEADERS
  pc/pc.h=platform/pc.h terminal/host.h=platform/host.h pc/cp437.h=platform/cp437.h
  pc/mouse.h=platform/mouse.h pc/clipboard.h=platform/clipboard.h
  screenlib/video.h screenlib/screenfile.h screenlib/region.h screenlib/keys.h
  screenlib/field.h screenlib/number.h screenlib/shell.h screenlib/strings.h
  screenlib/mouse.h screenlib/clipboard.h)
set(public_sources)
foreach(entry ${VEMRA_PUBLIC_HEADERS})
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 h)
  list(APPEND public_sources ${h})
endforeach()
set(umbrella "// vemra: the screen display and input library. Including this header\n")
string(APPEND umbrella "// brings every public part; link with vemra::vemra (CMake) or\n")
string(APPEND umbrella "// `pkg-config --libs vemra`.\n#pragma once\n\n")
foreach(entry ${VEMRA_PUBLIC_HEADERS})
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 h)
  list(GET pair -1 installed)
  file(READ ${CMAKE_SOURCE_DIR}/src/${h} text)
  string(REGEX MATCHALL "#include \"[^\"]*\"" includes "${text}")
  foreach(include ${includes})
    string(REGEX REPLACE "#include \"([^\"]*)\"" "\\1" included "${include}")
    list(FIND public_sources "${included}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "src/${h} is installed but includes \"${included}\", "
        "which is not a public header (VEMRA_PUBLIC_HEADERS)")
    endif()
  endforeach()
  # The project's own includes name the installed places.
  string(REGEX REPLACE "#include \"(pc|terminal)/" "#include \"platform/" text "${text}")
  file(WRITE ${CMAKE_BINARY_DIR}/staging.h "${text}")
  configure_file(${CMAKE_BINARY_DIR}/staging.h ${VEMRA_STAGED_INCLUDE}/vemra/${installed} COPYONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${h})
  string(APPEND umbrella "#include <vemra/${installed}>\n")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/staging.h "${umbrella}")
configure_file(${CMAKE_BINARY_DIR}/staging.h ${VEMRA_STAGED_INCLUDE}/vemra/vemra.h COPYONLY)
file(REMOVE ${CMAKE_BINARY_DIR}/staging.h)

# ---- programs, library, headers, data ------------------------------------------
set(VEMRA_INSTALL_PROGRAMS scrtool)
foreach(program vemra qor)
  if(TARGET ${program})
    list(APPEND VEMRA_INSTALL_PROGRAMS ${program})
  endif()
endforeach()
install(TARGETS ${VEMRA_INSTALL_PROGRAMS})
install(TARGETS vemra_lib vemra_lib_shared EXPORT vemraTargets
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${VEMRA_STAGED_INCLUDE}/vemra DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${VEMRA_DATA_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/vemra)

# ---- CMake package ----------------------------------------------------------------
set(VEMRA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vemra)
install(EXPORT vemraTargets NAMESPACE vemra:: DESTINATION ${VEMRA_CMAKE_DIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/vemraConfig.cmake.in
  ${CMAKE_BINARY_DIR}/vemraConfig.cmake
  INSTALL_DESTINATION ${VEMRA_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_DATADIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/vemraConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/vemraConfig.cmake ${CMAKE_BINARY_DIR}/vemraConfigVersion.cmake
  DESTINATION ${VEMRA_CMAKE_DIR})

# ---- pkg-config: relative to where the file itself lies ---------------------------
file(RELATIVE_PATH VEMRA_PC_TO_PREFIX
  /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" VEMRA_PC_TO_PREFIX "${VEMRA_PC_TO_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/vemra.pc.in ${CMAKE_BINARY_DIR}/vemra.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/vemra.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# ---- manual pages, completion, licence and documents ------------------------------
set(VEMRA_MAN_PAGES man/vemra.1 man/scrtool.1 man/screen-source.5)
if(TARGET qor)
  list(APPEND VEMRA_MAN_PAGES man/qor.1)
endif()
foreach(page ${VEMRA_MAN_PAGES})
  string(REGEX MATCH "[0-9]$" section ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
install(FILES completion/scrtool.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME scrtool)
# The README's links are relative, so the documents keep their places in
# the tree beside it.
install(FILES LICENSE README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/screen-source.md docs/terminal.md docs/pace.md docs/architecture.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(DIRECTORY docs/pictures DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs OPTIONAL)
install(FILES examples/CMakeLists.txt examples/Makefile examples/show_record.cpp
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# ---- uninstall: what the last install from this tree put (DESTDIR as then) -------
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DVEMRA_MANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -P ${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake
  VERBATIM)

# ---- the pages render and agree with --help -------------------------------------
if(TARGET unit_tests)
  add_test(NAME manual_pages
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/docs/man_test.sh ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  set_tests_properties(manual_pages PROPERTIES SKIP_RETURN_CODE 77)
endif()

# ---- the downstream test: install, build the example both ways, run it ------------
if(TARGET unit_tests AND NOT VEMRA_SANITIZE)
  add_test(NAME install_downstream
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/downstream_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(install_downstream PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
  # make install and uninstall in a tree of their own, and the downstream
  # test from a source path with a space.
  add_test(NAME install_make
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/make_install_test.sh)
  set_tests_properties(install_make PROPERTIES TIMEOUT 600)
endif()
