# The layers the build enforces. A module declares the modules it stands on (kelvo_module's
# DEPS) and single headers of others it shares (HEADERS); a folder of tests links the module of
# its name and what that declares. Two checks hold every file to that:
# - each module's whole library is linked against its declared modules alone, so a call into
#   an undeclared one is a link error even where no test happens to use the calling code;
# - an include check, run by the build whenever a file it reads changes, stops the build where
#   a file includes a header of a folder it does not declare (inline code or a shared record
#   reach another layer without any link to show it).
include(${CMAKE_CURRENT_LIST_DIR}/layers_reach.cmake)

# The folders of the modules that `targets` stand on, their own included, and the single
# headers those declare.
function(kelvo_closure out)
  set(todo ${ARGN})
  set(done "")
  set(single "")
  while(todo)
    list(POP_FRONT todo t)
    if(NOT t MATCHES "^kelvo_")
      continue()
    endif()
    string(REGEX REPLACE "^kelvo_" "" name ${t})
    if(name IN_LIST done)
      continue()
    endif()
    list(APPEND done ${name})
    get_property(deps GLOBAL PROPERTY KELVO_DEPS_${name})
    get_property(headers GLOBAL PROPERTY KELVO_HEADERS_${name})
    list(APPEND todo ${deps})
    list(APPEND single ${headers})
  endwhile()
  set(${out} ${done} ${single} PARENT_SCOPE)
endfunction()

# A rule of the include check: `files` may reach the folders and headers `allowed`, no others.
function(kelvo_layer_rule name allowed files)
  set_property(GLOBAL APPEND_STRING PROPERTY KELVO_LAYER_RULES
               "kelvo_rule(\"${name}\" \"${allowed}\" \"${files}\")\n")
  set_property(GLOBAL APPEND PROPERTY KELVO_LAYER_FILES ${files})
endfunction()

# Every module declared so far: its include rule (its own folder, the folders of its direct
# DEPS, its HEADERS) and its link check.
function(kelvo_check_modules)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/links_main.cpp CONTENT "int main() { return 0; }\n")
  get_property(modules GLOBAL PROPERTY KELVO_MODULES)
  foreach(name ${modules})
    get_property(deps GLOBAL PROPERTY KELVO_DEPS_${name})
    get_property(allowed GLOBAL PROPERTY KELVO_HEADERS_${name})
    list(APPEND allowed ${name})
    foreach(dep ${deps})
      if(dep MATCHES "^kelvo_")
        string(REGEX REPLACE "^kelvo_" "" dep ${dep})
        list(APPEND allowed ${dep})
      endif()
    endforeach()
    file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp
         ${CMAKE_SOURCE_DIR}/${name}/*.h)
    list(FILTER files EXCLUDE REGEX "/main\\.cpp$")  # the program's, see kelvo_check_program
    kelvo_layer_rule(${name} "${allowed}" "${files}")
    get_target_property(type kelvo_${name} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      add_executable(kelvo_${name}_links ${CMAKE_BINARY_DIR}/links_main.cpp)
      target_link_libraries(kelvo_${name}_links PRIVATE
                            "$<LINK_LIBRARY:WHOLE_ARCHIVE,kelvo_${name}>")
    endif()
  endforeach()
endfunction()

# The include rule of a program's own source, which may include what the modules it links declare.
function(kelvo_check_program target src)
  kelvo_closure(allowed ${ARGN})
  kelvo_layer_rule(${target} "${allowed}" "${CMAKE_SOURCE_DIR}/${src}")
endfunction()

# The include rule of tests/<area>, which links `uses` and may include besides the test support
# headers, its own and those of the folders `headers`. Sets `runs_binary` when a file of it, or
# a test header it includes, names KELVO_BINARY, the built editor.
function(kelvo_check_tests area uses headers runs_binary)
  kelvo_closure(allowed ${uses})
  list(APPEND allowed tests/support tests/${area} ${headers})
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${area}/*.cpp
       ${CMAKE_SOURCE_DIR}/tests/${area}/*.h)
  kelvo_layer_rule(tests/${area} "${allowed}" "${files}")
  set(read ${files})
  foreach(f ${files})
    kelvo_reach(reached ${CMAKE_SOURCE_DIR} ${f})
    foreach(path ${reached})
      if(path MATCHES "^tests/")
        list(APPEND read ${CMAKE_SOURCE_DIR}/${path})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES read)
  set(runs FALSE)
  foreach(f ${read})
    if(EXISTS ${f})
      file(STRINGS ${f} mentions REGEX "KELVO_BINARY")
      if(mentions)
        set(runs TRUE)
      endif()
    endif()
  endforeach()
  set(${runs_binary} ${runs} PARENT_SCOPE)
endfunction()

# The headers that are followed when a file includes them, so that a change configures anew.
file(GLOB KELVO_SUPPORT_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.h
     ${CMAKE_SOURCE_DIR}/bench/*.h ${CMAKE_SOURCE_DIR}/fuzz/*.h)

# The include check over every rule made: a target of the default build.
function(kelvo_add_layer_check)
  get_property(rules GLOBAL PROPERTY KELVO_LAYER_RULES)
  get_property(files GLOBAL PROPERTY KELVO_LAYER_FILES)
  set(rules_file ${CMAKE_BINARY_DIR}/layer_rules.cmake)
  set(stamp ${CMAKE_BINARY_DIR}/layers.checked)
  file(CONFIGURE OUTPUT ${rules_file} CONTENT "${rules}")
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DTOP=${CMAKE_SOURCE_DIR} -DRULES=${rules_file} -DSTAMP=${stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
    DEPENDS ${files} ${KELVO_SUPPORT_HEADERS} ${rules_file}
            ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
            ${CMAKE_SOURCE_DIR}/cmake/layers_reach.cmake
    COMMENT "Checking that each layer includes only what it declares")
  add_custom_target(kelvo_layers ALL DEPENDS ${stamp})
endfunction()

# A fuzz target or benchmark links the modules whose headers it includes, through its own
# folder's and the tests' support headers too; a change of its includes configures anew.
function(kelvo_link_what_is_used target src)
  kelvo_reach(reached ${CMAKE_SOURCE_DIR} ${src})
  set(links "")
  foreach(path ${reached})
    kelvo_folder_of(folder ${path})
    if(TARGET kelvo_${folder})
      list(APPEND links kelvo_${folder})
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE ${links})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src} ${KELVO_SUPPORT_HEADERS})
endfunction()
