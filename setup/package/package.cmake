# The Debian package (cpack -G DEB in the build folder): the program,
# vestra-admin and vestra-guide (opens the guide) in /usr/bin with their
# manual pages; templates and the user
# guide in /usr/share/vestra; the menu entries and their icons. The setup
# window is not in it: it installs only from the setup file's own archive,
# and the program creates a new shop's database itself. Dependencies are
# read from the binaries (dpkg-shlibdeps); the Qt plugins the program loads
# at run time and the Chinese font are named by hand. The PostgreSQL client
# (backups) is recommended, the server only suggested.
include(GNUInstallDirs)
# Installing (and so cpack) takes the build as it is instead of building
# every target first: the test build packs what it built, without a second build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(VESTRA_PACKAGE_SOURCE ${CMAKE_SOURCE_DIR}/setup/package)

install(TARGETS vestra vestra-admin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${VESTRA_PACKAGE_SOURCE}/vestra-guide DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/reports/templates/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vestra/reports
        FILES_MATCHING PATTERN "*.vrpt")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/guide/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vestra/guide)
install(FILES ${VESTRA_PACKAGE_SOURCE}/vestra.desktop ${VESTRA_PACKAGE_SOURCE}/vestra-guide.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/app.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME vestra.svg)
install(FILES ${CMAKE_SOURCE_DIR}/setup/guide.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME vestra-guide.svg)
# Debian wants the changelog and the manual pages compressed, without a time stamp.
set(VESTRA_CHANGELOG ${CMAKE_BINARY_DIR}/package/changelog.gz)
set(VESTRA_MANUAL_PAGES)
foreach(page vestra vestra-admin vestra-guide)
    list(APPEND VESTRA_MANUAL_PAGES ${CMAKE_BINARY_DIR}/package/${page}.1.gz)
endforeach()
add_custom_command(OUTPUT ${VESTRA_CHANGELOG} ${VESTRA_MANUAL_PAGES}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
    COMMAND gzip -9n -c ${VESTRA_PACKAGE_SOURCE}/changelog > ${VESTRA_CHANGELOG}
    COMMAND gzip -9n -c ${VESTRA_PACKAGE_SOURCE}/vestra.1 > ${CMAKE_BINARY_DIR}/package/vestra.1.gz
    COMMAND gzip -9n -c ${VESTRA_PACKAGE_SOURCE}/vestra-admin.1 > ${CMAKE_BINARY_DIR}/package/vestra-admin.1.gz
    COMMAND gzip -9n -c ${VESTRA_PACKAGE_SOURCE}/vestra-guide.1 > ${CMAKE_BINARY_DIR}/package/vestra-guide.1.gz
    DEPENDS ${VESTRA_PACKAGE_SOURCE}/changelog ${VESTRA_PACKAGE_SOURCE}/vestra.1 ${VESTRA_PACKAGE_SOURCE}/vestra-admin.1
            ${VESTRA_PACKAGE_SOURCE}/vestra-guide.1)
add_custom_target(package_changelog ALL DEPENDS ${VESTRA_CHANGELOG} ${VESTRA_MANUAL_PAGES})
install(FILES ${VESTRA_PACKAGE_SOURCE}/copyright ${VESTRA_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vestra)
install(FILES ${VESTRA_MANUAL_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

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
# libqt6svg6 (the SVG icons) comes from the binaries. The interface is
# Chinese only: without a Chinese font it shows boxes.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, qt6-qpa-plugins, qt6-translations-l10n, xdg-utils, fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "postgresql-client")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "postgresql")
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
