# The Linux programs with their desktop entry, their icon in the hicolor theme and the udev rule
# that lets the quorvent group control the cooling, the tmpfiles.d entry of the folder of the
# machine's lock, packed as a .deb that depends on Debian's Qt 6
# and creates the group.
include(GNUInstallDirs)
install(TARGETS quorvent quorvent-demo quorvent-probe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES linux/quorvent.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES icons/gaugeIcon.svg RENAME quorvent.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES icons/gaugeIcon.png RENAME quorvent.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
# udev reads its rules from /usr/lib, where the package puts them.
install(FILES linux/70-quorvent.rules DESTINATION lib/udev/rules.d)
install(FILES linux/quorvent-tmpfiles.conf RENAME quorvent.conf DESTINATION lib/tmpfiles.d)

# The package's documents: its copyright, its changelog and a manual page for each program,
# compressed as Debian's policy asks.
set(package_docs ${CMAKE_BINARY_DIR}/package-docs)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/quorvent)
# quorvent_gzip(SOURCE NAME): SOURCE compressed into package-docs/NAME.gz when it changes.
function(quorvent_gzip source name)
    add_custom_command(OUTPUT ${package_docs}/${name}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${package_docs}
        COMMAND sh -c "gzip -9n -c '${source}' > '${package_docs}/${name}.gz'"
        DEPENDS ${source} VERBATIM)
    set_property(GLOBAL APPEND PROPERTY quorvent_package_docs ${package_docs}/${name}.gz)
endfunction()
quorvent_gzip(${PROJECT_SOURCE_DIR}/linux/changelog changelog)
foreach(program quorvent quorvent-demo quorvent-probe)
    quorvent_gzip(${PROJECT_SOURCE_DIR}/linux/${program}.1 ${program}.1)
    install(FILES ${package_docs}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
get_property(gzipped GLOBAL PROPERTY quorvent_package_docs)
add_custom_target(package-docs ALL DEPENDS ${gzipped})
install(FILES ${package_docs}/changelog.gz linux/copyright DESTINATION ${doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvent)
set(CPACK_PACKAGE_VENDOR Quorvent)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quorvent developers <quorvent@quorvent.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Temperatures, fan speeds and thermal mode of the Dell G15 5515")
# The extended description, in lines that fit Debian's 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Quorvent shows the GPU and CPU temperatures and fan speeds of a Dell G15"
    "5515, switches its thermal mode (Balanced, G mode with the fans on maximum,"
    "Custom with a boost per fan) and forces G mode when a temperature reaches its"
    "limit or cannot be read. It keeps both temperatures in a tray icon and puts"
    "the laptop back into Balanced when it ends, however it ends."
    "It reaches the laptop through the kernel's alienware-wmi driver (Linux 6.15"
    "or later); the package lets the members of the quorvent group use the"
    "driver's thermal controls, and keeps one Quorvent per machine.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries come from dpkg-shlibdeps; the platform plugins and adduser are loaded and run,
# not linked.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, adduser")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/linux/postinst ${PROJECT_SOURCE_DIR}/linux/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
