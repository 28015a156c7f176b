# What the Debian package installs besides the program, and how cpack makes
# it (scripts/package.sh). Run-time libraries are found from the binary by
# dpkg-shlibdeps; what the program loads by name at run time is listed here.
include(GNUInstallDirs)

set(KORVALO_APP_ID com.ostrel.Korvalo)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/korvalo)
set(generated ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS korvalo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${packaging}/${KORVALO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging}/${KORVALO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES resources/korvalo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 64 256)
  install(FILES resources/korvalo-${size}.png RENAME korvalo.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Debian keeps manual pages and change logs compressed, without time stamps.
set(compressed)
foreach(file korvalo.1 changelog)
  add_custom_command(OUTPUT ${generated}/${file}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}
    COMMAND sh -c "gzip -9n -c '${packaging}/${file}' > '${generated}/${file}.gz'"
    DEPENDS ${packaging}/${file} VERBATIM)
  list(APPEND compressed ${generated}/${file}.gz)
endforeach()
add_custom_target(korvalo_compressed_docs ALL DEPENDS ${compressed})
install(FILES ${generated}/korvalo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${generated}/changelog.gz ${packaging}/copyright DESTINATION ${docdir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvalo)
set(CPACK_PACKAGE_VENDOR Ostrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "query tool for ODBC data sources")
set(CPACK_PACKAGE_DESCRIPTION
  "Korvalo connects through the unixODBC driver manager to any data source\n"
  "that has an ODBC driver, such as a SQLite file or a PostgreSQL or MariaDB\n"
  "server. It lists the tables and their fields, and runs SQL queries whose\n"
  "rows it shows in a grid where they can be edited, added and deleted.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Ostrel <korvalo@ostrel.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Loaded by name at run time, so not seen in the binary: the driver manager
# (dlopen), the SVG icon plugin, and the font the window is designed in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libodbc2, odbcinst, libqt6svg6, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsqliteodbc, odbc-postgresql, odbc-mariadb")
include(CPack)
