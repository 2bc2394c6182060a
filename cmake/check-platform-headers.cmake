# Fails when a public header includes a header of X11, GLX or OpenAL: those types stay in the
# private records (*private.h, *_native.h) and in sources. Test helpers (test*.h) are not public.
#
#   cmake -DSOURCE_DIR=<project> -DLIBRARIES=<folders, comma-separated> -P this

string(REPLACE "," ";" libraries "${LIBRARIES}")

set(violations "")
foreach(library IN LISTS libraries)
    file(GLOB headers RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${library}/*.h")
    foreach(header IN LISTS headers)
        get_filename_component(name "${header}" NAME)
        if(name MATCHES "(private|_native)\\.h$" OR name MATCHES "^test")
            continue()
        endif()
        file(STRINGS "${SOURCE_DIR}/${header}" includes
             REGEX "^[ \t]*#[ \t]*include[ \t]*<(X11/|GL/glx|AL/)")
        foreach(line IN LISTS includes)
            string(STRIP "${line}" line)
            list(APPEND violations "${header}: ${line}")
        endforeach()
    endforeach()
endforeach()

if(violations)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "Platform headers included by public headers:\n  ${text}")
endif()
