# Every target the build defines, in every folder: what the build's own checks walk. Included once
# every folder has added its targets.

function(tolvane_targets_under dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    tolvane_targets_under(${subdir} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

tolvane_targets_under(${PROJECT_SOURCE_DIR} tolvane_all_targets)
