# Chooses the HTTP client that src/http/ builds the http library over, and
# finds it; http_client names the one chosen.
# REQUIRES: PkgConfig::LIBXML2 (LIBXML2_INCLUDE_DIRS).
#
# The HTTP client that fetches the word list: libxml2's own where the
# library has one (Debian 12 and 13), libcurl where it has none (libxml2
# 2.13 and later may leave it out; 2.15 has none). -DHTTP_CLIENT=libxml2 or
# libcurl forces one.
include(CheckSymbolExists)
set(CMAKE_REQUIRED_INCLUDES ${LIBXML2_INCLUDE_DIRS})
check_symbol_exists(LIBXML_HTTP_ENABLED "libxml/xmlversion.h" LIBXML2_HAS_HTTP_CLIENT)
unset(CMAKE_REQUIRED_INCLUDES)
set(HTTP_CLIENT "" CACHE STRING "The HTTP client to fetch with: libxml2, libcurl, or empty to choose")
set_property(CACHE HTTP_CLIENT PROPERTY STRINGS "" libxml2 libcurl)
set(http_client "${HTTP_CLIENT}")
if(http_client STREQUAL "")
  if(LIBXML2_HAS_HTTP_CLIENT)
    set(http_client libxml2)
  else()
    set(http_client libcurl)
  endif()
endif()
if(http_client STREQUAL "libxml2")
  if(NOT LIBXML2_HAS_HTTP_CLIENT)
    message(FATAL_ERROR "HTTP_CLIENT=libxml2, but the libxml2 found (${LIBXML2_VERSION}) was built "
                        "without its HTTP client (LIBXML_HTTP_ENABLED). Use HTTP_CLIENT=libcurl.")
  endif()
elseif(http_client STREQUAL "libcurl")
  pkg_check_modules(CURL IMPORTED_TARGET libcurl>=7.85)
  if(NOT CURL_FOUND)
    message(FATAL_ERROR "HTTP_CLIENT=libcurl needs libcurl 7.85 or later and its headers "
                        "(Debian's libcurl4-openssl-dev).")
  endif()
else()
  message(FATAL_ERROR "HTTP_CLIENT must be libxml2 or libcurl, not '${HTTP_CLIENT}'")
endif()
set(HTTP_CLIENT_USED "${http_client}" CACHE INTERNAL "The HTTP client this build fetches with")
message(STATUS "Fetching the word list with ${http_client} (libxml2 ${LIBXML2_VERSION})")
