# The package's settings for CPack.
# REQUIRES: cmake/installation.cmake included first (LIGHTTPD_SNIPPET,
# WORDLIST_MISSING).
#
# The Debian package (./package): cpack -G DEB in a tree configured with
# CMAKE_INSTALL_PREFIX=/usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME domain-names)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_CONTACT "The domain-names developers <maintainers@domain-names.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "proposes domain names from a keyword and English words")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "One window (域名生成器) joins a keyword to every English word of at most a\n"
    "chosen number of letters, in front of the word or behind it. The word list\n"
    "is served to this machine by the system's lighttpd.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "lighttpd, fonts-wqy-zenhei")
set(CPACK_STRIP_FILES ON)
file(WRITE ${CMAKE_BINARY_DIR}/debian/conffiles "${LIGHTTPD_SNIPPET}\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/packaging/debian/postinst
    ${CMAKE_SOURCE_DIR}/packaging/debian/prerm
    ${CMAKE_SOURCE_DIR}/packaging/debian/postrm
    ${CMAKE_BINARY_DIR}/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# Without the word list or its notice, cpack stops before it installs
# anything, with the same sentence as an installation.
if(WORDLIST_MISSING)
  file(WRITE ${CMAKE_BINARY_DIR}/cpack-word-list-check.cmake
       "message(FATAL_ERROR [==[\n${WORDLIST_MISSING}]==])\n")
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/cpack-word-list-check.cmake)
endif()
include(CPack)
