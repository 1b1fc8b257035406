# The workstation package: the program, its desktop entry and icon, and
# nothing else. Built with `cmake --build build --target package`.
install(TARGETS tabel RUNTIME DESTINATION bin)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/desktop/tabel.desktop DESTINATION share/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/desktop/tabel.svg DESTINATION share/icons/hicolor/scalable/apps)
# The workstation's connection setting (encryption), kept across upgrades.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/desktop/tabel.conf DESTINATION /etc/tabel)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/conffiles "/etc/tabel/tabel.conf\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/conffiles)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tabel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Отдел АСУ завода <asu@factory.local>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Табель: выработка смен, сдельные расценки и месячные табели")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Программа для рабочих мест завода со сдельной оплатой: дневные листы
выработки по сменам, расценки, табели часов и денег, отчёты и выгрузка
в таблицы. Работает с общей базой данных PostgreSQL завода.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries the program links are found by dpkg-shlibdeps; what it loads
# at run time is named here: Qt's PostgreSQL driver, Qt's Russian texts and a
# font with Cyrillic letters for the printed reports.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-psql, qt6-translations-l10n, fonts-dejavu-core | fonts-liberation2")
include(CPack)
