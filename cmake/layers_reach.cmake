# What source files reach through their quoted includes. Headers of tests/, fuzz/ and bench/
# are followed, since what they include their user reaches too; a module's headers are not,
# since each module declares its own. Used at configure time (what a fuzz target or benchmark
# links) and by check_layers.cmake.

# Sets `out` to the headers (paths from the top) that `file` reaches.
function(kelvo_reach out top file)
  set(todo ${file})
  set(seen "")
  set(reached "")
  while(todo)
    list(POP_FRONT todo f)
    if(f IN_LIST seen OR NOT EXISTS ${f})
      continue()
    endif()
    list(APPEND seen ${f})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z0-9_]+/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" path "${line}")
      list(APPEND reached ${path})
      if(path MATCHES "^(tests|fuzz|bench)/")
        list(APPEND todo ${top}/${path})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES reached)
  set(${out} ${reached} PARENT_SCOPE)
endfunction()

# The folder a header belongs to: its top folder, or "tests/<folder>" for the tests' own.
function(kelvo_folder_of out path)
  if(path MATCHES "^tests/")
    string(REGEX MATCH "^tests/[a-z0-9_]+" folder "${path}")
  else()
    string(REGEX MATCH "^[a-z0-9_]+" folder "${path}")
  endif()
  set(${out} ${folder} PARENT_SCOPE)
endfunction()
