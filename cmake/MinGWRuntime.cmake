# quorvent_mingw_runtime(VARIABLE): the full paths of the MinGW-w64 compiler's runtime DLLs, which
# Qt's libraries built with it load.
function(quorvent_mingw_runtime variable)
    set(paths)
    foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
            OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${path}")
            message(FATAL_ERROR "The compiler does not know where ${runtime} is")
        endif()
        get_filename_component(path "${path}" REALPATH)
        list(APPEND paths "${path}")
    endforeach()
    set(${variable} ${paths} PARENT_SCOPE)
endfunction()
