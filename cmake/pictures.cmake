# The README's pictures: docs/pictures/NAME.png is the screen of the running
# programs at the moment of scene NAME (tools/snapshot/scenes.cpp), played on
# the headless backend with a key script and the virtual clock, and drawn by
# the PNG export. Included after textart.cmake, which finds libansilove.

set(VEMRA_PICTURES title menu form painter)
set(VEMRA_PICTURE_DIR ${CMAKE_BINARY_DIR}/pictures)

if(TARGET vemra_demo AND TARGET vemra_painter)
  add_library(vemra_scenes STATIC ${CMAKE_SOURCE_DIR}/tools/snapshot/scenes.cpp)
  target_include_directories(vemra_scenes PUBLIC ${CMAKE_SOURCE_DIR}/tools)
  target_link_libraries(vemra_scenes PUBLIC vemra_demo vemra_painter)
  # A build tool, not installed.
  add_executable(snapshot ${CMAKE_SOURCE_DIR}/tools/snapshot/snapshot.cpp)
  target_link_libraries(snapshot PRIVATE vemra_scenes vemra_textart)
  if(VEMRA_HAVE_PNG)
    target_link_libraries(snapshot PRIVATE ${ANSILOVE_LIBRARY})
  endif()

  set(VEMRA_PICTURE_OUTPUTS)
  foreach(name ${VEMRA_PICTURES})
    add_custom_command(OUTPUT ${VEMRA_PICTURE_DIR}/${name}.png
      COMMAND ${CMAKE_COMMAND} -E make_directory ${VEMRA_PICTURE_DIR}
      COMMAND ${CMAKE_COMMAND} -E env VEMRA_DATA_DIR=${VEMRA_BUILD_DATADIR}
              $<TARGET_FILE:snapshot> ${name} -o ${VEMRA_PICTURE_DIR}/${name}.png
      DEPENDS snapshot vemra_data ${VEMRA_DATA_FILES}
      COMMENT "Picture ${name}.png: the scene ${name} of the running programs")
    list(APPEND VEMRA_PICTURE_OUTPUTS ${VEMRA_PICTURE_DIR}/${name}.png)
  endforeach()
  if(VEMRA_HAVE_PNG)
    add_custom_target(vemra_pictures_build ALL DEPENDS ${VEMRA_PICTURE_OUTPUTS})
    # `make pictures`: the pictures made now, copied over the committed ones.
    add_custom_target(pictures
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_SOURCE_DIR}/docs/pictures
      COMMAND ${CMAKE_COMMAND} -E copy ${VEMRA_PICTURE_OUTPUTS} ${CMAKE_SOURCE_DIR}/docs/pictures/
      DEPENDS vemra_pictures_build
      COMMENT "Updating docs/pictures")
  else()
    add_custom_target(pictures
      COMMAND ${CMAKE_COMMAND} -E echo
              "make pictures needs libansilove, which draws them: apt-get install libansilove-dev, then make clean pictures"
      COMMAND ${CMAKE_COMMAND} -E false)
  endif()

  if(TARGET unit_tests)
    target_link_libraries(unit_tests PRIVATE vemra_scenes)
    list(JOIN VEMRA_PICTURES "," names)
    target_compile_definitions(unit_tests PRIVATE VEMRA_TEST_PICTURES="${names}")
    if(VEMRA_HAVE_PNG)
      # The committed pictures are what `make pictures` makes now (pixel for
      # pixel: another zlib may pack the same picture into other bytes).
      target_compile_definitions(unit_tests PRIVATE VEMRA_TEST_PICTURE_DIR="${VEMRA_PICTURE_DIR}")
      add_dependencies(unit_tests vemra_pictures_build)
    endif()
  endif()
endif()

# A person who gets to each moment by hand in a real terminal sees the
# scene's screen.
if(TARGET snapshot AND TARGET unit_tests AND TARGET piccheck)
  foreach(part demo painter)
    add_test(NAME e2e_pictures_${part} COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/pictures_test.sh ${part})
    set_tests_properties(e2e_pictures_${part} PROPERTIES
      ENVIRONMENT "VEMRA_BIN_DIR=${CMAKE_RUNTIME_OUTPUT_DIRECTORY};VEMRA_DATA_DIR=${VEMRA_BUILD_DATADIR}"
      TIMEOUT 240)
  endforeach()
endif()
