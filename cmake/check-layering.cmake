# Fails when a library includes a header of a library that is not below it.
#
#   cmake -DSOURCE_DIR=<project> -DLIBRARIES=<folders, comma-separated, lowest first> -P this
#
# A file belongs to the library whose folder is the longest prefix of its path, so nested
# folders (gl, gl/extensions) are libraries of their own; an include path is matched the same
# way. Includes of no library's folder (the system's, or a file beside the includer) are not
# checked.

string(REPLACE "," ";" libraries "${LIBRARIES}")

# The index in libraries of the longest folder that path lies in, or -1.
function(owning_library path result)
    set(best -1)
    set(best_length 0)
    set(index 0)
    foreach(library IN LISTS libraries)
        string(LENGTH "${library}/" length)
        string(SUBSTRING "${path}" 0 ${length} prefix)
        if(prefix STREQUAL "${library}/" AND length GREATER best_length)
            set(best ${index})
            set(best_length ${length})
        endif()
        math(EXPR index "${index} + 1")
    endforeach()
    set(${result} ${best} PARENT_SCOPE)
endfunction()

set(violations "")
foreach(library IN LISTS libraries)
    file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}"
         "${SOURCE_DIR}/${library}/*.h" "${SOURCE_DIR}/${library}/*.cpp")
    foreach(file IN LISTS files)
        owning_library("${file}" owner)
        list(GET libraries ${owner} owner_name)
        if(NOT owner_name STREQUAL library)
            continue() # checked with its own, nested library
        endif()
        file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
            owning_library("${header}" used)
            if(used GREATER owner)
                list(GET libraries ${used} used_name)
                list(APPEND violations "${file}: ${header} (${used_name} is not below ${library})")
            endif()
        endforeach()
    endforeach()
endforeach()

if(violations)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "Includes against the order of the libraries:\n  ${text}")
endif()
