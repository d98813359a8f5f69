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

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvent)
set(CPACK_PACKAGE_VENDOR Quorvent)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quorvent developers <quorvent@quorvent.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Temperatures, fan speeds and thermal mode of the Dell G15 5515")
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
