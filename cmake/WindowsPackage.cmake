# The Windows program: a GUI executable that asks for administrator rights (the vendor's WMI class
# answers only to administrators), installed with the Qt libraries it needs, packed as a ZIP.
set_target_properties(quorvent quorvent-demo PROPERTIES WIN32_EXECUTABLE ON)
quorvent_add_windows_resources(quorvent "Quorvent for Dell G15 5515" requireAdministrator)
quorvent_add_windows_resources(quorvent-demo "Quorvent demo on a simulated G15 5515" asInvoker)

install(TARGETS quorvent quorvent-demo quorvent-probe RUNTIME DESTINATION .)

get_target_property(qmake_executable Qt6::qmake IMPORTED_LOCATION)
get_filename_component(qt_bin_dir "${qmake_executable}" DIRECTORY)
find_program(WINDEPLOYQT_EXECUTABLE windeployqt HINTS "${qt_bin_dir}" REQUIRED)
install(CODE "
    foreach(program quorvent quorvent-demo)
        execute_process(
            COMMAND \"${WINDEPLOYQT_EXECUTABLE}\" --no-translations
                    --dir \"\${CMAKE_INSTALL_PREFIX}\" \"\${CMAKE_INSTALL_PREFIX}/\${program}.exe\"
            COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
")

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Quorvent)
set(CPACK_PACKAGE_VENDOR Quorvent)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
include(CPack)
