# Run at install time: writes the desktop entry and the launcher it starts for the prefix being
# installed to, since both name installed paths, and installs them. Expects SOURCE_DIR, WORK_DIR,
# APP_ID, BINDIR, DATADIR and PROGRAM from the install rule, and CMAKE_INSTALL_PREFIX from the
# install.

function(installed_path dir out)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

installed_path("${BINDIR}" bindir)
installed_path("${DATADIR}" datadir)
# The launcher is no command of its own: it lives in the program's private folder, not on PATH.
set(launcher_dir "${CMAKE_INSTALL_PREFIX}/lib/tolvane")
set(launcher "${launcher_dir}/start-in-config-folder")

# The entry's Exec value: a path with anything but plain characters is quoted, with the quoting
# characters escaped by a backslash, and every backslash doubled once more for the value itself.
if(launcher MATCHES "^[A-Za-z0-9/._+-]+$")
  set(TOLVANE_MENU_LAUNCHER "${launcher}")
else()
  string(REGEX REPLACE "([\\\"`$])" "\\\\\\1" quoted "${launcher}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  set(TOLVANE_MENU_LAUNCHER "\"${quoted}\"")
endif()
# The launcher names the program in single quotes, which the shell takes as they stand.
string(REPLACE "'" "'\\''" TOLVANE_PROGRAM "${bindir}/${PROGRAM}")
set(TOLVANE_PROGRAM "'${TOLVANE_PROGRAM}'")

# One scratch folder per destination, so that installs to different places may run at once.
string(MD5 destination "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(out "${WORK_DIR}/${destination}")
configure_file("${SOURCE_DIR}/${APP_ID}.desktop" "${out}/${APP_ID}.desktop" @ONLY)
configure_file("${SOURCE_DIR}/start-in-config-folder.in" "${out}/start-in-config-folder" @ONLY)

file(INSTALL "${out}/${APP_ID}.desktop" DESTINATION "${datadir}/applications")
file(INSTALL "${out}/start-in-config-folder" DESTINATION "${launcher_dir}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                      WORLD_EXECUTE)
