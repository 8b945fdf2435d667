# The install rules and the files they install, made in the build tree.
# REQUIRES: the domain-names target, APP_ID, WORDLIST_HOST, WORDLIST_PORT,
# WORDLIST_AUTHORITY and WORDLIST_PATH.
#
# What an installation holds: the program, its menu entry, icon and manual,
# the word list, and the systemd units that serve the list to this machine.
include(GNUInstallDirs)
set(WORDLIST_SOURCE "/usr/share/dict/american-english" CACHE FILEPATH
    "The English word list to serve (Debian's wamerican)")
set(WORDLIST_NOTICE "/usr/share/doc/wamerican/copyright" CACHE FILEPATH
    "The copyright notice of the word list that WORDLIST_SOURCE comes from")
# A build that only tests needs neither; installing and packaging ask for
# them (WORDLIST_MISSING, empty when both are there).
set(WORDLIST_MISSING "")
if(NOT EXISTS "${WORDLIST_SOURCE}")
  string(APPEND WORDLIST_MISSING
         "The word list ${WORDLIST_SOURCE} is missing; install Debian's wamerican "
         "package or point WORDLIST_SOURCE at another list of one word a line.\n")
endif()
if(NOT EXISTS "${WORDLIST_NOTICE}")
  string(APPEND WORDLIST_MISSING
         "The word list's copyright notice ${WORDLIST_NOTICE} is missing; install "
         "Debian's wamerican package or point WORDLIST_NOTICE at the list's notice.\n")
endif()
if(WORDLIST_MISSING)
  message(STATUS "Installing and packaging are off: ${WORDLIST_MISSING}")
endif()
# The version is the changelog's last entry's; a new entry configures anew.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog changelog_head LIMIT_COUNT 1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)
if(NOT changelog_head MATCHES "^domain-names \\(([^)]+)\\)")
  message(FATAL_ERROR "packaging/changelog must begin with 'domain-names (VERSION)', not '${changelog_head}'")
endif()
set(DOMAIN_NAMES_VERSION "${CMAKE_MATCH_1}")
set(WORDLIST_FILE "${CMAKE_INSTALL_FULL_DATADIR}/domain-names/words.txt")
set(WORDLIST_ADDRESS "http://${WORDLIST_AUTHORITY}${WORDLIST_PATH}")
# systemd's units: a socket on loopback, and the server it starts for each
# connection, which ends after this many seconds whatever the client does.
set(WORD_LIST_UNIT "domain-names-word-list")
set(SYSTEMD_UNIT_DIR "${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
set(BUSYBOX "/usr/bin/busybox")
set(WORD_LIST_SERVER_SECONDS 15)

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
configure_file(packaging/word-list.socket.in ${WORD_LIST_UNIT}.socket @ONLY)
configure_file(packaging/word-list@.service.in ${WORD_LIST_UNIT}@.service @ONLY)
configure_file(packaging/word-list.sh.in word-list.sh @ONLY)
configure_file(packaging/desktop-entry.desktop.in ${APP_ID}.desktop @ONLY)
# The AppStream metadata, with its releases taken from the changelog.
configure_file(packaging/metainfo.xml.in metainfo.xml.in @ONLY)
add_custom_command(
  OUTPUT ${APP_ID}.metainfo.xml
  COMMAND ${CMAKE_SOURCE_DIR}/packaging/make-metainfo.sh ${CMAKE_BINARY_DIR}/metainfo.xml.in
          ${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/${APP_ID}.metainfo.xml
  DEPENDS packaging/make-metainfo.sh ${CMAKE_BINARY_DIR}/metainfo.xml.in packaging/changelog
  COMMENT "Writing the AppStream metadata"
  VERBATIM)
add_custom_target(metainfo ALL DEPENDS ${APP_ID}.metainfo.xml)
configure_file(packaging/domain-names.1.in domain-names.1 @ONLY)
add_custom_command(
  OUTPUT domain-names.1.gz changelog.gz
  COMMAND gzip -9nc domain-names.1 > domain-names.1.gz
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/domain-names.1 packaging/changelog)
add_custom_target(compressed_docs ALL DEPENDS domain-names.1.gz changelog.gz)
# The copyright file holds the word list's notice in full: the package does
# not depend on wamerican, whose own copyright file may not be there.
if(EXISTS "${WORDLIST_NOTICE}")
  add_custom_command(
    OUTPUT copyright
    COMMAND ${CMAKE_SOURCE_DIR}/packaging/make-copyright.sh ${CMAKE_SOURCE_DIR}/packaging/copyright.head
            ${WORDLIST_NOTICE} ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/copyright
    DEPENDS packaging/make-copyright.sh packaging/copyright.head ${WORDLIST_NOTICE} LICENSE
    COMMENT "Writing the package's copyright file")
  add_custom_target(copyright_file ALL DEPENDS copyright)
endif()

# Without the word list or its notice, an installation stops before it
# copies anything, with the sentence that says which one is missing.
if(WORDLIST_MISSING)
  install(CODE "message(FATAL_ERROR [==[\n${WORDLIST_MISSING}]==])")
endif()
install(TARGETS domain-names RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package's) also drops the sections that nothing
# reads at run time, .comment and .note, as Debian's own packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(
      COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/domain-names\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${CMAKE_BINARY_DIR}/${APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/${APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES packaging/domain-names.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_BINARY_DIR}/domain-names.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/words.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/domain-names)
# The units serve this machine only: a build that fetches from another host
# has nothing for them to do.
if(WORDLIST_HOST STREQUAL "localhost" OR WORDLIST_HOST MATCHES "^127\\.")
  install(FILES ${CMAKE_BINARY_DIR}/${WORD_LIST_UNIT}.socket ${CMAKE_BINARY_DIR}/${WORD_LIST_UNIT}@.service
          DESTINATION ${SYSTEMD_UNIT_DIR})
endif()
install(FILES ${CMAKE_BINARY_DIR}/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/domain-names)
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME domain-names)
