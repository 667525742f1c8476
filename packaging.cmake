# The Debian package: `cpack -G DEB` in the build folder. The shared
# libraries the programs link are found by dpkg-shlibdeps (the link cable
# and calculator libraries among them: libticables2's package brings the udev
# rules that let the user at the USB cables); listed here are
# what it cannot see: the window system plugins Qt loads at run time and the
# fonts the windows are designed around.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR "The Quorvane developers")
set(CPACK_PACKAGE_CONTACT "The Quorvane developers <quorvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "turn a BMP picture into a TI-83 or TI-84 Plus program that shows it in grey")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvane turns a BMP picture into a program file for the TI-83 graphing calculator,
or for the TI-83 Plus, TI-84 Plus and their Silver Editions. Run on the calculator, the program shows the picture on the 96x64 screen in four
shades of grey plus white. The package holds the desktop program quorvane, the
command-line converter quorvane-convert and quorvane-sim, which runs a program
file on a model of the calculator, and quorvane-send, which sends a program to
a calculator on a link cable, as File > Send to Calculator does.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://example.org/quorvane")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_LICENSE GPL-3.0-or-later)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2, fonts-dejavu-core")
# Qt's catalogs put Qt's own dialogs in the user's language too.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-extra, qt6-translations-l10n")

# The licence, where Debian keeps each package's copyright file.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

include(CPack)
