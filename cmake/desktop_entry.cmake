# Run by `cmake --install`: writes the menu entry with the program's full
# installed path, known only now (--prefix, DESTDIR aside). Expects
# PAGEWICK_DESKTOP_IN, PAGEWICK_DESKTOP_OUT, PAGEWICK_BINDIR and
# PAGEWICK_PROGRAM (see pagewick_install_desktop_entry).
if(IS_ABSOLUTE "${PAGEWICK_BINDIR}")
  set(program "${PAGEWICK_BINDIR}/${PAGEWICK_PROGRAM}")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${PAGEWICK_BINDIR}/${PAGEWICK_PROGRAM}")
endif()
# TryExec is a plain string value; Exec is a command line, quoted so that a
# path with blanks stays one argument, with the characters reserved inside
# quotes escaped, and then every backslash escaped once more as the string
# value rules ask.
set(PAGEWICK_TRY_EXEC "${program}")
string(REPLACE "\\" "\\\\" PAGEWICK_TRY_EXEC "${PAGEWICK_TRY_EXEC}")
set(quoted "${program}")
foreach(reserved "\\" "\"" "`" "$")
  string(REPLACE "${reserved}" "\\${reserved}" quoted "${quoted}")
endforeach()
string(REPLACE "\\" "\\\\" quoted "${quoted}")
set(PAGEWICK_EXEC "\"${quoted}\"")
configure_file("${PAGEWICK_DESKTOP_IN}" "${PAGEWICK_DESKTOP_OUT}" @ONLY)
