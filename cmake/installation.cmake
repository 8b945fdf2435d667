# The install rules and the files they install, made in the build tree.
# REQUIRES: the domain-names target, APP_ID, WORDLIST_HOST, WORDLIST_PORT,
# WORDLIST_AUTHORITY and WORDLIST_PATH.
#
# What an installation holds: the program, its menu entry, icon and manual,
# the word list, and the systemd units that serve the list to this machine.
# The Debian package adds its copyright and changelog, compresses and strips
# (debian/, through debhelper).
include(GNUInstallDirs)
set(WORDLIST_SOURCE "/usr/share/dict/american-english" CACHE FILEPATH
    "The English word list to serve (Debian's wamerican)")
# A build that only tests does not need it; installing asks for it
# (WORDLIST_MISSING, empty when it is there).
set(WORDLIST_MISSING "")
if(NOT EXISTS "${WORDLIST_SOURCE}")
  string(CONCAT WORDLIST_MISSING
         "The word list ${WORDLIST_SOURCE} is missing; install Debian's wamerican "
         "package or point WORDLIST_SOURCE at another list of one word a line.\n")
  message(STATUS "Installing is off: ${WORDLIST_MISSING}")
endif()
# The version is the Debian changelog's last entry's; a new entry
# configures anew.
set(CHANGELOG ${CMAKE_SOURCE_DIR}/debian/changelog)
file(STRINGS ${CHANGELOG} changelog_head LIMIT_COUNT 1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CHANGELOG})
if(NOT changelog_head MATCHES "^domain-names \\(([^)]+)\\)")
  message(FATAL_ERROR "debian/changelog must begin with 'domain-names (VERSION)', not '${changelog_head}'")
endif()
set(DOMAIN_NAMES_VERSION "${CMAKE_MATCH_1}")
set(WORDLIST_FILE "${CMAKE_INSTALL_FULL_DATADIR}/domain-names/words.txt")
set(WORDLIST_ADDRESS "http://${WORDLIST_AUTHORITY}${WORDLIST_PATH}")
# systemd's units: a socket on loopback, and the server it starts on the
# first connection, which serves every one after it and exits when none
# has come for WORD_LIST_IDLE_SECONDS; a client that sends no request in
# WORD_LIST_CLIENT_SECONDS, or reads none of the answer, is dropped.
# The two limits are the server's defaults, read from the header that
# says them.
set(WORD_LIST_UNIT "domain-names-word-list")
set(server_options_header ${CMAKE_SOURCE_DIR}/server/options.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${server_options_header})
foreach(limit IdleExit:WORD_LIST_IDLE_SECONDS ClientTimeout:WORD_LIST_CLIENT_SECONDS)
  string(REPLACE ":" ";" limit "${limit}")
  list(GET limit 0 constant)
  list(GET limit 1 variable)
  file(STRINGS ${server_options_header} line REGEX "^inline constexpr int k${constant}Seconds = [0-9]+;$")
  if(NOT line MATCHES "= ([0-9]+)")
    message(FATAL_ERROR "server/options.h must define k${constant}Seconds as a whole number of seconds")
  endif()
  set(${variable} "${CMAKE_MATCH_1}")
endforeach()
set(WORD_LIST_SERVER "${CMAKE_INSTALL_FULL_LIBEXECDIR}/domain-names/word-list-server")
# Installed under /usr, they go where the system's systemd says (Debian 12's
# /lib/systemd/system, which its debhelper scans for units; /usr/lib on
# later releases); under another prefix, beside it (/usr/local/lib/...,
# which systemd also reads).
set(default_unit_dir "${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  pkg_get_variable(systemd_unit_dir systemd systemdsystemunitdir)
  if(systemd_unit_dir)
    set(default_unit_dir "${systemd_unit_dir}")
  endif()
endif()
set(SYSTEMD_UNIT_DIR "${default_unit_dir}" CACHE PATH "Where the word list's systemd units are installed")
# What serves the list from a source tree where systemd does not run
# (scripts/serve-wordlist).
set(BUSYBOX "/usr/bin/busybox")

# Only the plain-ASCII entries: the HTML serialiser would turn other letters
# into character references.
if(EXISTS "${WORDLIST_SOURCE}")
  add_custom_command(
    OUTPUT words.txt
    COMMAND sh -c "LC_ALL=C grep -v '[^ -~]' \"$1\" > words.txt.new && mv words.txt.new words.txt"
            make-word-list "${WORDLIST_SOURCE}"
    DEPENDS "${WORDLIST_SOURCE}"
    COMMENT "Making the word list from ${WORDLIST_SOURCE}"
    VERBATIM)
  add_custom_target(word_list_file ALL DEPENDS words.txt)
endif()
configure_file(data/word-list.socket.in ${WORD_LIST_UNIT}.socket @ONLY)
configure_file(data/word-list.service.in ${WORD_LIST_UNIT}.service @ONLY)
configure_file(data/word-list.sh.in word-list.sh @ONLY)
configure_file(data/desktop-entry.desktop.in ${APP_ID}.desktop @ONLY)
# The AppStream metadata, with its releases taken from the changelog.
configure_file(data/metainfo.xml.in metainfo.xml.in @ONLY)
add_custom_command(
  OUTPUT ${APP_ID}.metainfo.xml
  COMMAND ${CMAKE_SOURCE_DIR}/data/make-metainfo.sh ${CMAKE_BINARY_DIR}/metainfo.xml.in
          ${CHANGELOG} ${CMAKE_BINARY_DIR}/${APP_ID}.metainfo.xml
  DEPENDS data/make-metainfo.sh ${CMAKE_BINARY_DIR}/metainfo.xml.in ${CHANGELOG}
  COMMENT "Writing the AppStream metadata"
  VERBATIM)
add_custom_target(metainfo ALL DEPENDS ${APP_ID}.metainfo.xml)
configure_file(data/domain-names.1.in domain-names.1 @ONLY)

# Without the word list, an installation stops before it copies anything,
# with the sentence that says so.
if(WORDLIST_MISSING)
  install(CODE "message(FATAL_ERROR [==[\n${WORDLIST_MISSING}]==])")
endif()
install(TARGETS domain-names RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/${APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/${APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES data/domain-names.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_BINARY_DIR}/domain-names.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/words.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/domain-names)
# The units serve this machine only: a build that fetches from another host
# has nothing for them to do.
if(WORDLIST_HOST STREQUAL "localhost" OR WORDLIST_HOST MATCHES "^127\\.")
  install(TARGETS word-list-server RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/domain-names)
  install(FILES ${CMAKE_BINARY_DIR}/${WORD_LIST_UNIT}.socket ${CMAKE_BINARY_DIR}/${WORD_LIST_UNIT}.service
          DESTINATION ${SYSTEMD_UNIT_DIR})
endif()
