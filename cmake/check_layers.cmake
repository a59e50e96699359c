# Run by the build (cmake -P): every file of a module includes only its own folder's headers
# and those of the modules it declares (or single headers it declares), and every test only
# those of what its folder links.
# A header's inline code or a record shared through a header is a reach no link shows, so it
# is caught here. Arguments: TOP (the sources), RULES (written at configure time: one
# kelvo_rule(name allowed files) a module or folder of tests), STAMP (touched when all hold).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layers_reach.cmake)

set(failures "")
function(kelvo_rule name allowed files)
  foreach(f IN LISTS files)
    kelvo_reach(reached ${TOP} ${f})
    foreach(path IN LISTS reached)
      kelvo_folder_of(folder ${path})
      if(NOT folder IN_LIST allowed AND NOT path IN_LIST allowed)
        file(RELATIVE_PATH rel ${TOP} ${f})
        string(APPEND failures "  ${rel} reaches ${path}, which ${name} does not declare\n")
      endif()
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

include(${RULES})
if(failures)
  message(FATAL_ERROR "Layers reached without a declaration (declare them in CMakeLists.txt "
                      "or move the code):\n${failures}")
endif()
file(TOUCH ${STAMP})
