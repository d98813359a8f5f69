# The Windows program: a GUI executable that asks for administrator rights (the vendor's WMI class
# answers only to administrators), installed with the Qt libraries it needs, packed as a ZIP.
set_target_properties(quorvent quorvent-demo PROPERTIES WIN32_EXECUTABLE ON)
quorvent_add_windows_resources(quorvent "Quorvent for Dell G15 5515" requireAdministrator)
quorvent_add_windows_resources(quorvent-demo "Quorvent demo on a simulated G15 5515" asInvoker)

install(TARGETS quorvent quorvent-demo quorvent-probe RUNTIME DESTINATION .)

find_package(Qt6 REQUIRED COMPONENTS Network)

# What the programs load at run time, listed rather than left to windeployqt, which runs only on
# Windows: Qt's libraries and plugins, and the compiler's runtime that those libraries use.
foreach(library Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network)
    install(FILES $<TARGET_FILE:${library}> DESTINATION .)
endforeach()
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
if(TARGET Qt6::QWindowsVistaStylePlugin)
    install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
endif()
if(MINGW)
    include(cmake/MinGWRuntime.cmake)
    quorvent_mingw_runtime(runtime_dlls)
    install(FILES ${runtime_dlls} DESTINATION .)
else()
    set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
    include(InstallRequiredSystemLibraries)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Quorvent)
set(CPACK_PACKAGE_VENDOR Quorvent)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
include(CPack)
