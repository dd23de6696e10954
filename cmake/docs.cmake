# `make docs`: the library's reference from the installed headers (Doxygen),
# with docs/architecture.md as its first page, into build/docs/html.
find_package(Doxygen QUIET)
if(DOXYGEN_FOUND)
  set(VEMRA_DOCS_DIR ${CMAKE_BINARY_DIR}/docs)
  configure_file(${CMAKE_SOURCE_DIR}/docs/Doxyfile.in ${VEMRA_DOCS_DIR}/Doxyfile @ONLY)
  add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VEMRA_DOCS_DIR}
    COMMAND ${DOXYGEN_EXECUTABLE} ${VEMRA_DOCS_DIR}/Doxyfile
    COMMAND ${CMAKE_COMMAND} -E echo "The reference: ${VEMRA_DOCS_DIR}/html/index.html"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "The library's reference (Doxygen)"
    VERBATIM)
else()
  add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -E echo "make docs needs Doxygen: apt-get install doxygen"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()

# The same run as a test, so that a public declaration without its reference
# comment fails the suite, not only `make docs`.
if(TARGET unit_tests)
  if(DOXYGEN_FOUND)
    add_test(NAME public_api_documented
      COMMAND ${DOXYGEN_EXECUTABLE} ${VEMRA_DOCS_DIR}/Doxyfile
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  else()
    add_test(NAME public_api_documented
      COMMAND ${CMAKE_COMMAND} -E echo "skipped: doxygen is not installed")
    set_tests_properties(public_api_documented PROPERTIES DISABLED TRUE)
  endif()
endif()
