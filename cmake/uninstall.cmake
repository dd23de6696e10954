# Removes what `cmake --install` put, as its manifest lists it, under
# $DESTDIR when that is set; then the directories of vemra's own that are
# left empty. Run: cmake -DVEMRA_MANIFEST=BUILD/install_manifest.txt -P uninstall.cmake
if(NOT VEMRA_MANIFEST OR NOT EXISTS "${VEMRA_MANIFEST}")
  message(FATAL_ERROR "uninstall: no install manifest (${VEMRA_MANIFEST}): nothing was installed from this tree")
endif()
file(STRINGS "${VEMRA_MANIFEST}" installed)
set(destdir "$ENV{DESTDIR}")
set(dirs)
set(removed 0)
foreach(f IN LISTS installed)
  set(path "${destdir}${f}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
      continue()  # never a whole directory, only the files that were put there
    endif()
    message(STATUS "Removing: ${path}")
    file(REMOVE "${path}")
    math(EXPR removed "${removed} + 1")
  endif()
  # Directories that are vemra's alone (include/vemra/..., share/vemra,
  # share/doc/vemra/..., lib/cmake/vemra): removed when left empty.
  get_filename_component(dir "${path}" DIRECTORY)
  while(dir MATCHES "/vemra(/|$)")
    list(APPEND dirs "${dir}")
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES dirs)
# Deepest first, so that a parent is empty once its children are gone.
list(SORT dirs)
list(REVERSE dirs)
foreach(dir IN LISTS dirs)
  file(GLOB left LIST_DIRECTORIES true "${dir}/*" "${dir}/.*")
  if(IS_DIRECTORY "${dir}" AND NOT IS_SYMLINK "${dir}" AND NOT left)
    file(REMOVE_RECURSE "${dir}")  # empty: nothing but the directory goes
  endif()
endforeach()
list(LENGTH installed listed)
message(STATUS "Uninstalled ${removed} of the ${listed} installed files")
