# The Windows program: a GUI executable that asks for administrator rights (the vendor's WMI class
# answers only to administrators), installed with the Qt libraries it needs, packed as a ZIP and as
# an installer (NSIS).
set_target_properties(quorvent quorvent-demo PROPERTIES WIN32_EXECUTABLE ON)
quorvent_add_windows_resources(quorvent "Quorvent for Dell G15 5515" requireAdministrator)
quorvent_add_windows_resources(quorvent-demo "Quorvent demo on a simulated G15 5515" asInvoker)

install(TARGETS quorvent quorvent-demo quorvent-probe quorvent-close RUNTIME DESTINATION .)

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

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME Quorvent)
set(CPACK_PACKAGE_VENDOR Quorvent)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})

# The installer: for all users, since the program needs an administrator anyway, into one folder
# that keeps its name from version to version, so that a new version replaces the old one after
# asking. Its shortcuts and its entry in "Apps & features" show the program's own icon.
set(CPACK_PACKAGE_INSTALL_DIRECTORY Quorvent)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Quorvent)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME Quorvent)
set(CPACK_NSIS_DISPLAY_NAME Quorvent)
set(CPACK_PACKAGE_EXECUTABLES quorvent Quorvent quorvent-demo "Quorvent demo")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/icons/gaugeIcon.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/icons/gaugeIcon.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME quorvent.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# A 64-bit installer for a 64-bit program: it sees the 64-bit registry and folders as the program
# does, and runs under a Wine without its 32-bit half, as here. Debian's NSIS has that target;
# NSIS's own Windows release has only the 32-bit one, which a build on Windows keeps. The line
# goes at the head of CPack's script, where the target may still be chosen (makensis's command
# line would split it at its space).
if(NOT CMAKE_HOST_WIN32)
    set(CPACK_NSIS_DEFINES "Target amd64-unicode")
endif()
# Quorvent's own steps (windows/Quorvent.nsh): a running Quorvent is asked to close before the
# files are replaced or removed, and the uninstaller removes the users' logon tasks. The variables
# reach the script as they are written here, backslashes and quotes too.
set(CPACK_VERBATIM_VARIABLES ON)
string(APPEND CPACK_NSIS_DEFINES "\n!include \"${PROJECT_SOURCE_DIR}/windows/Quorvent.nsh\"")
set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS "!insertmacro QuorventCloseBeforeInstall")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "!insertmacro QuorventBeforeUninstall")
# Without a license of its own, CPack would show CMake's.
set(CPACK_NSIS_IGNORE_LICENSE_PAGE ON)
include(CPack)
