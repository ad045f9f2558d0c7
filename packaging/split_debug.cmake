# Run at install time, after the program itself is installed. The installed program is stripped;
# its debug information goes to a file of its own, named by the program's build ID as debuggers
# look it up (lib/debug/.build-id/xx/yyyy.debug), and the program keeps a link to that file.
#
# Expects PROGRAM (the built program), BINDIR (where it is installed, relative to the prefix or
# absolute), WORK_DIR, OBJCOPY, STRIP, READELF and PART from the install rule: PART "program"
# strips the installed program, PART "debug" installs the debug file.

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    list(JOIN ARGV " " command)
    message(FATAL_ERROR "${command}: ${result}\n${error}")
  endif()
endfunction()

execute_process(COMMAND ${READELF} --notes "${PROGRAM}"
                OUTPUT_VARIABLE notes RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  message(FATAL_ERROR "${PROGRAM} carries no build ID")
endif()
set(id_dir "${CMAKE_MATCH_1}")
set(id_file "${CMAKE_MATCH_2}.debug")

# Both parts make the same file from the same program, whichever of them runs first; it is made
# again only when the program has changed.
set(debug_file "${WORK_DIR}/${id_dir}/${id_file}")
if(NOT EXISTS "${debug_file}" OR "${PROGRAM}" IS_NEWER_THAN "${debug_file}")
  file(MAKE_DIRECTORY "${WORK_DIR}/${id_dir}")
  string(RANDOM LENGTH 8 token)
  run(${OBJCOPY} --only-keep-debug --compress-debug-sections=zlib "${PROGRAM}"
      "${debug_file}.${token}")
  file(RENAME "${debug_file}.${token}" "${debug_file}")
endif()

if(PART STREQUAL "program")
  if(NOT IS_ABSOLUTE "${BINDIR}")
    set(BINDIR "${CMAKE_INSTALL_PREFIX}/${BINDIR}")
  endif()
  get_filename_component(name "${PROGRAM}" NAME)
  set(target "$ENV{DESTDIR}${BINDIR}/${name}")
  message(STATUS "Stripping: ${target}")
  # As Debian strips programs; an earlier link to a debug file goes, since a program holds one.
  run(${STRIP} --remove-section=.comment --remove-section=.note --remove-section=.gnu_debuglink
      "${target}")
  run(${OBJCOPY} "--add-gnu-debuglink=${debug_file}" "${target}")
elseif(PART STREQUAL "debug")
  file(INSTALL "${debug_file}"
       DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/debug/.build-id/${id_dir}"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
else()
  message(FATAL_ERROR "PART must be program or debug, not '${PART}'")
endif()
