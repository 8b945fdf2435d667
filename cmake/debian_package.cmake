# The package's settings for CPack.
# REQUIRES: cmake/installation.cmake included first (WORDLIST_MISSING,
# DOMAIN_NAMES_VERSION).
#
# The Debian package (./package): cpack -G DEB in a tree configured with
# CMAKE_INSTALL_PREFIX=/usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME domain-names)
set(CPACK_PACKAGE_VERSION ${DOMAIN_NAMES_VERSION})
set(CPACK_PACKAGE_CONTACT "The domain-names developers <maintainers@domain-names.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "proposes domain names from a keyword and English words")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "One window (域名生成器) joins a keyword to every English word of at most a\n"
    "chosen number of letters, in front of the word or behind it. The word list\n"
    "is served to this machine only, by a socket that systemd opens on\n"
    "loopback and a short-lived server for each download.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# busybox's httpd serves the list (busybox-static provides busybox too).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "busybox, fonts-wqy-zenhei")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/packaging/debian/preinst
    ${CMAKE_SOURCE_DIR}/packaging/debian/postinst
    ${CMAKE_SOURCE_DIR}/packaging/debian/prerm
    ${CMAKE_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# Without the word list or its notice, cpack stops before it installs
# anything, with the same sentence as an installation.
if(WORDLIST_MISSING)
  file(WRITE ${CMAKE_BINARY_DIR}/cpack-word-list-check.cmake
       "message(FATAL_ERROR [==[\n${WORDLIST_MISSING}]==])\n")
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/cpack-word-list-check.cmake)
endif()
include(CPack)
