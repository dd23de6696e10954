# Which part of the tree may include which (cmake -DVEMRA_SOURCE_DIR=... -P):
# calls go downwards only. The emulated PC knows only the backend interface,
# never the terminal; nothing below the painter and the demonstration knows
# them; screenlib does not know that a terminal exists; and the key decoder
# stands on its own header alone. A break stops the build with the file and
# the line.
if(NOT VEMRA_SOURCE_DIR)
  message(FATAL_ERROR "layering.cmake: set VEMRA_SOURCE_DIR to the source tree")
endif()

set(problems "")
# check(<file glob> <forbidden include regex> <why> [<include allowed all the same>])
function(check glob forbidden why)
  file(GLOB_RECURSE files ${VEMRA_SOURCE_DIR}/${glob})
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      if(line MATCHES "${forbidden}" AND NOT (ARGC GREATER 3 AND line MATCHES "${ARGV3}"))
        file(RELATIVE_PATH rel ${VEMRA_SOURCE_DIR} ${f})
        string(APPEND problems "  ${rel}: ${line}  (${why})\n")
      endif()
    endforeach()
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

check("src/pc/*" "\"(terminal|screenlib|painter|demo)/" "the emulated PC knows only its backend interface")
check("src/terminal/*" "\"(screenlib|painter|demo)/" "the terminal backend is below the library")
check("src/glyphs/*" "\"(pc|terminal|screenlib|painter|demo)/" "the glyph renderer stands on its own")
check("src/screenlib/*" "\"(terminal|painter|demo)/" "the library does not know the terminal or its callers")
check("src/painter/*" "\"(terminal|demo)/" "the painter reaches the screen only through the library")
# The key decoder: its own header only, and that needs nothing but the PC's
# code page and codes.
check("src/terminal/keydecode.cpp" "\"[^\"]*/" "the key decoder includes only its own header"
      "\"terminal/keydecode\\.h\"")
check("src/terminal/keydecode.h" "\"(terminal|screenlib|painter|demo)/" "the key decoder's header needs only the PC's codes")

if(problems)
  message(FATAL_ERROR "Includes that break the tree's layering:\n${problems}")
endif()
