# One .deb with both programs: `cpack -G DEB` in the build folder (after a
# build) writes pagewick_<version>_<arch>.deb. The libraries the programs link
# are found by dpkg-shlibdeps; what they need at run time without linking it
# is declared by hand.
set(CPACK_PACKAGE_NAME pagewick)
set(CPACK_PACKAGE_VENDOR "Pagewick")
set(CPACK_PACKAGE_CONTACT "Pagewick maintainers <pagewick@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Rule-driven web novel downloader: the window and the command-line companion")
# One string: separate strings would be joined with ";".
set(CPACK_PACKAGE_DESCRIPTION "Pagewick downloads a serialized web novel chapter by chapter \
with site rules made of HTML markers and saves it as one text file. pagewick is the window; \
pagewick-cli applies the same rules from the command line over HTTP and HTTPS, several pages \
at once, with retries and a progress display.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# The window's X11 platform plugin and the CA store for HTTPS are loaded at
# run time, so dpkg-shlibdeps cannot see them; the libcurl options for the
# allowed protocols came with 7.85.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, ca-certificates, libcurl4 (>= 7.85)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-arphic-uming | fonts-noto-cjk")
include(CPack)
