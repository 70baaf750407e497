# One .deb with every program: `cpack -G DEB` in the build folder (after a
# build) writes pagewick_<version>_<arch>.deb. It holds what the install
# rules install: each program with its man page and menu entry (see
# installed_files.cmake), and the package's documents below. The libraries
# the programs link are found by dpkg-shlibdeps; what they need at run time
# without linking it is declared by hand.
set(PAGEWICK_MAINTAINER "Pagewick maintainers <maintainers@users.noreply.c-seed-7fb493db.example>"
    CACHE STRING "Maintainer field of the Debian package: name <address>")

set(CPACK_PACKAGE_NAME pagewick)
set(CPACK_PACKAGE_VENDOR "Pagewick")
set(CPACK_PACKAGE_CONTACT "${PAGEWICK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Rule-driven web novel downloader: window, command-line companion, shelf")
# One line of the control file per line here, each under 80 columns. One
# string: separate strings would be joined with ";".
set(CPACK_PACKAGE_DESCRIPTION "\
Pagewick downloads a serialized web novel chapter by chapter with site
rules made of HTML markers and saves it as one text file.

pagewick is the window, in which the rules are written and checked in four
test steps before the download. pagewick-cli applies the same rules from
the command line over HTTP and HTTPS, several pages at once, with retries,
a progress display and a chapter store that resumes interrupted runs, and
keeps a library of followed novels updated at each site's pace.
pagewick-shelf shows that library on the desktop: it adds novels, edits and
checks a site's rules and updates the novels without a terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# The window's X11 platform plugin and the CA store for HTTPS are loaded at
# run time, so dpkg-shlibdeps cannot see them. libcurl is not named here:
# dpkg-shlibdeps names it, and the programs refuse a libcurl older than the
# 7.85 they need.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, ca-certificates")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-arphic-uming | fonts-noto-cjk, qt6-translations-l10n")

# Debian's documents of the package: its copyright and, as a native
# package, its changelog, compressed.
set(doc "${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME}")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" DESTINATION "${doc}")
pagewick_gzip("${PROJECT_SOURCE_DIR}/packaging/changelog"
              "${PROJECT_BINARY_DIR}/changelog.gz" pagewick_changelog)
install(FILES "${PROJECT_BINARY_DIR}/changelog.gz" DESTINATION "${doc}")

# The newest changelog entry is to name the version the package gets.
set(version "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
file(STRINGS "${PROJECT_SOURCE_DIR}/packaging/changelog" newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^pagewick \\(${version}\\) ")
  message(WARNING "packaging/changelog begins with \"${newest}\", but the package is "
                  "version ${version}: add an entry for it")
endif()
include(CPack)
