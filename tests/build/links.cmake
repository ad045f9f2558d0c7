# The build's targets as layers.py reads them: each on a line with its type, its folder (from the
# top of the sources), its sources and what it links itself (target_link_libraries), written at
# generate time, so that the libraries a layer links are checked against ARCHITECTURE.md's table
# as its includes are.

set(tolvane_link_lines)
foreach(target IN LISTS tolvane_all_targets)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(links "$<TARGET_PROPERTY:${target},INTERFACE_LINK_LIBRARIES>")
  elseif(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
    set(links "$<TARGET_PROPERTY:${target},LINK_LIBRARIES>")
  else()
    continue()
  endif()
  # The folder from the top of the sources, so that a copy of them is read alike.
  get_target_property(folder ${target} SOURCE_DIR)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${folder})
  list(APPEND tolvane_link_lines "${target}\t${type}\t${folder}\t$<JOIN:$<TARGET_PROPERTY:${target},SOURCES>,|>\t$<JOIN:${links},|>")
endforeach()
list(JOIN tolvane_link_lines "\n" tolvane_link_text)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/tests/build/links.txt CONTENT "${tolvane_link_text}\n")
