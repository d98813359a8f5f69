# quorvent_add_windows_resources(TARGET DESCRIPTION EXECUTION_LEVEL): gives a Windows program the
# application icon, version information and a manifest with per-monitor DPI awareness and the
# given execution level ("requireAdministrator" or "asInvoker").
function(quorvent_add_windows_resources target description execution_level)
    set(QUORVENT_TARGET ${target})
    set(QUORVENT_DESCRIPTION ${description})
    set(QUORVENT_EXECUTION_LEVEL ${execution_level})
    set(QUORVENT_ICON ${PROJECT_SOURCE_DIR}/icons/gaugeIcon.ico)
    set(QUORVENT_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/windows/quorvent.manifest.in ${QUORVENT_MANIFEST} @ONLY)
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/windows/quorvent.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
    if(MSVC)
        # The manifest comes with the resources; the linker must not make one of its own.
        target_link_options(${target} PRIVATE /MANIFEST:NO)
    endif()
endfunction()
