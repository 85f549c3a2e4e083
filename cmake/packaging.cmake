# The Debian package qavn-meter (tools/package.sh deb): the window program,
# the reader, the menu entry with its icon, and the README.
include(GNUInstallDirs)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qavn-meter)
# The publisher as a service: its unit, and the one file a person edits, kept
# over upgrades as a configuration file.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/publish/qavn-meter-publish.service DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/publish/publish.conf DESTINATION /etc/qavn-meter)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/debian-control/conffiles "/etc/qavn-meter/publish.conf\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/debian-control/conffiles)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qavn-meter)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "QAVN meter host developers <qavn-meter@localhost>")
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
