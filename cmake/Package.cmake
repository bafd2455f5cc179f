# The Debian package velmora-desk (cpack -G DEB in the build folder). Library dependencies come from
# dpkg-shlibdeps; what the programs load or start by name is listed by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora-desk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "DRAV")
set(CPACK_PACKAGE_CONTACT "Velmora Desk developers <velmora-desk@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Caller display, call recording and answering machine for a USB telephone")
set(CPACK_PACKAGE_DESCRIPTION "Velmora Desk runs in the notification area beside a caller-ID telephone
attached by USB: caller display with the address book, call recording, an answering machine with remote
access, voice mail, scheduled messages, alarm calls and dialling. Dialbook lists, totals, exports,
prints and dials from the call history.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libqt6sql6-odbc, libqt6sql6-sqlite, unixodbc, odbcinst, libsqliteodbc, sqlite3, fonts-noto-cjk, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "odbc-postgresql, postgresql-client, fonts-liberation, qt6-translations-l10n")
include(CPack)
