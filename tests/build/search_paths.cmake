# The test that every program and shared library the build makes looks for libraries only in
# absolute folders: no empty entry (the working folder) and no relative one in its RPATH or
# RUNPATH. The list is the build's own: every executable and shared or module library target of
# every folder, written at generate time with the file each makes.

set(tolvane_binaries)
foreach(target IN LISTS tolvane_all_targets)
  get_target_property(type ${target} TYPE)
  if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
    list(APPEND tolvane_binaries "$<TARGET_FILE:${target}>")
  endif()
endforeach()
list(JOIN tolvane_binaries "\n" tolvane_binaries_lines)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/tests/build/binaries.txt
     CONTENT "${tolvane_binaries_lines}\n")

add_test(NAME libraries_only_from_absolute_folders
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/search_paths.sh
                 ${PROJECT_BINARY_DIR}/tests/build/binaries.txt)
set_tests_properties(libraries_only_from_absolute_folders PROPERTIES LABELS build TIMEOUT 120)
