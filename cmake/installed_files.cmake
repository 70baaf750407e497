# What a program installs beside itself: its man page and its menu entry.
# A program's CMakeLists calls these after install(TARGETS ...), so adding a
# program to the package takes a line for each.
include(GNUInstallDirs)

set(PAGEWICK_DESKTOP_ENTRY_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/desktop_entry.cmake")

# pagewick_gzip(<source> <output> <target>): <output> is <source>
# compressed as Debian compresses documentation (gzip -9, no name or time
# stamp, so the bytes are the same on every build), made by <target>.
function(pagewick_gzip source output target)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" gzip "${source}" "${output}"
    DEPENDS "${source}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${output}")
endfunction()

# pagewick_install_man_page(<page>): the man page <page> of this folder,
# named <name>.<section>, compressed into share/man/man<section>.
function(pagewick_install_man_page page)
  get_filename_component(name "${page}" NAME)
  string(REGEX MATCH "[^.]+$" section "${name}")
  string(MAKE_C_IDENTIFIER "${name}_man" target)
  set(compressed "${CMAKE_CURRENT_BINARY_DIR}/${name}.gz")
  pagewick_gzip("${CMAKE_CURRENT_SOURCE_DIR}/${page}" "${compressed}" ${target})
  install(FILES "${compressed}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${section}")
endfunction()

# pagewick_install_desktop_entry(<program> <template>): the menu entry
# <program>.desktop in share/applications, made from <template> of this
# folder when it is installed, because only then is the program's full path
# known (--prefix, DESTDIR aside): the template's @PAGEWICK_TRY_EXEC@ and
# @PAGEWICK_EXEC@ become the path of <program> in the installed bin folder,
# so a prefix that is not on the desktop session's PATH (~/.local) works.
function(pagewick_install_desktop_entry program template)
  set(entry "${CMAKE_CURRENT_BINARY_DIR}/${program}.desktop")
  install(CODE "
    set(PAGEWICK_DESKTOP_IN \"${CMAKE_CURRENT_SOURCE_DIR}/${template}\")
    set(PAGEWICK_DESKTOP_OUT \"${entry}\")
    set(PAGEWICK_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(PAGEWICK_PROGRAM \"${program}\")
  ")
  install(SCRIPT "${PAGEWICK_DESKTOP_ENTRY_SCRIPT}")
  install(FILES "${entry}" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
endfunction()
