# The Debian package (cpack -G DEB in the build folder): the three programs
# in /usr/bin; templates, the shipped database and the user guide in
# /usr/share/vestra; the menu entries and their icons. Dependencies are read
# from the binaries (dpkg-shlibdeps); the Qt plugins the program loads at run
# time are named by hand. The PostgreSQL server is only suggested.
include(GNUInstallDirs)
# Installing (and so cpack) takes the build as it is instead of building
# every target first: the test build packs what it built, without a second build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(VESTRA_PACKAGE_SOURCE ${CMAKE_SOURCE_DIR}/setup/package)

install(TARGETS vestra vestra-admin vestra-setup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/reports/templates/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vestra/reports
        FILES_MATCHING PATTERN "*.vrpt")
install(FILES ${VESTRA_SHIPPED_DB} DESTINATION ${CMAKE_INSTALL_DATADIR}/vestra/Data
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/guide/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vestra/guide)
install(FILES ${VESTRA_PACKAGE_SOURCE}/vestra.desktop ${VESTRA_PACKAGE_SOURCE}/vestra-guide.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/app.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME vestra.svg)
install(FILES ${CMAKE_SOURCE_DIR}/setup/guide.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME vestra-guide.svg)
# Debian wants the changelog compressed, without a time stamp.
set(VESTRA_CHANGELOG ${CMAKE_BINARY_DIR}/package/changelog.gz)
add_custom_command(OUTPUT ${VESTRA_CHANGELOG}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
    COMMAND gzip -9n -c ${VESTRA_PACKAGE_SOURCE}/changelog > ${VESTRA_CHANGELOG}
    DEPENDS ${VESTRA_PACKAGE_SOURCE}/changelog)
add_custom_target(package_changelog ALL DEPENDS ${VESTRA_CHANGELOG})
install(FILES ${VESTRA_PACKAGE_SOURCE}/copyright ${VESTRA_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vestra)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vestra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vestra developers")
set(CPACK_PACKAGE_CONTACT "Vestra developers <vestra@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "purchase, sales and stock for clothing and footwear shops")
# The synopsis is the summary above; CPack indents these lines and turns
# the empty one into " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vestra keeps a shop's products in sizes and colours, its customers,
suppliers, warehouses and staff, and records every movement of goods as a
document: receipts, sales, transfers, stocktakings and adjustments. It
closes months, costs sales by moving average and prints and exports
reports. The interface is in Simplified Chinese.

It works on an embedded database file, or on a PostgreSQL server shared
by several workstations.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, libqt6svg6, qt6-qpa-plugins, qt6-translations-l10n, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "postgresql, fonts-noto-cjk")
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
