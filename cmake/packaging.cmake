# The Debian package qavn-meter (tools/package.sh deb): the window program,
# the reader, the menu entry with its icon, the README, the man pages, and
# the publisher as a service.
include(GNUInstallDirs)
set(debian ${PROJECT_SOURCE_DIR}/packaging/debian)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/qavn-meter)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${debian}/copyright DESTINATION ${doc_dir})

# Man pages and the changelog are kept gzipped, without a time stamp in the
# gzip header, so that the same sources give the same package.
set(gzipped)
foreach(page qavn_meter qavn_meter_host)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/man/${page}.1.in ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1 @ONLY)
  list(APPEND gzipped man/${page}.1)
endforeach()
# A package made by the program's own developers (a native one, no Debian
# revision in its version) keeps its changelog as changelog.gz.
configure_file(${debian}/changelog ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog COPYONLY)
list(APPEND gzipped doc/changelog)
set(gzip_outputs)
foreach(file ${gzipped})
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${file}.gz
    COMMAND gzip -9 -n -f -k ${file}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${file})
  list(APPEND gzip_outputs ${CMAKE_CURRENT_BINARY_DIR}/${file}.gz)
endforeach()
add_custom_target(gzipped_docs ALL DEPENDS ${gzip_outputs})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/qavn_meter.1.gz ${CMAKE_CURRENT_BINARY_DIR}/man/qavn_meter_host.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz DESTINATION ${doc_dir})

# The publisher as a service: its unit; the one file a person edits and the
# rotation of what it writes, both kept over upgrades as configuration files;
# and the scripts that reload, stop and, on purge, clear it.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/publish/qavn-meter-publish.service DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/publish/publish.conf DESTINATION /etc/qavn-meter)
install(FILES ${debian}/logrotate DESTINATION /etc/logrotate.d RENAME qavn-meter)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/debian-control/conffiles
  "/etc/logrotate.d/qavn-meter\n/etc/qavn-meter/publish.conf\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/debian-control/conffiles
  ${debian}/postinst ${debian}/prerm ${debian}/postrm)
# Scripts 0755 and the rest 0644 in the package, whatever the checkout's modes.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qavn-meter)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# A mail host with a domain name: lintian refuses localhost.
set(CPACK_PACKAGE_CONTACT "QAVN meter host developers <qavn-meter@users.noreply.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "host program for the QAVN_M30517 battery coulomb meter")
set(CPACK_PACKAGE_DESCRIPTION [[
Talks to one battery coulomb meter over a serial line (Modbus RTU): reads
its 50 holding registers into a table, refreshes them on a click or every
few seconds, writes a register when its value is edited, and charts and
records the readings.
.
The package holds the window program qavn_meter_host, with its desktop
menu entry, and the console reader qavn_meter, which reads, logs and
writes the registers from scripts and publishes the readings to MQTT (Home
Assistant), Prometheus and InfluxDB, also as the service qavn-meter-publish.]])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # qavn-meter_VERSION_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The library packages the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's captions are Chinese: a desktop without a CJK font shows boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-wqy-microhei)
# Where the readings can go without another machine.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mosquitto, prometheus, influxdb")
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/dist)
include(CPack)
