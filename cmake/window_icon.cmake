# Builds the window_icon library.
#
# The window's icon: the menu entry's, drawn at several sizes and built into
# the program (src/app/window_icon.h).
find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert, which draws the window's icon, is missing; install Debian's "
                      "librsvg2-bin package.")
endif()
set(window_icon_pngs "")
foreach(size 16 32 48 128)
  add_custom_command(
    OUTPUT window-icon-${size}.png
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o window-icon-${size}.png
            ${CMAKE_SOURCE_DIR}/data/domain-names.svg
    DEPENDS data/domain-names.svg
    VERBATIM)
  list(APPEND window_icon_pngs window-icon-${size}.png)
endforeach()
add_custom_command(
  OUTPUT window_icon.cc
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=window_icon.cc -P ${CMAKE_SOURCE_DIR}/cmake/embed_icon.cmake
          ${window_icon_pngs}
  DEPENDS ${window_icon_pngs} cmake/embed_icon.cmake
  COMMENT "Building the window's icon into the program"
  VERBATIM)
add_library(window_icon STATIC ${CMAKE_BINARY_DIR}/window_icon.cc)
target_include_directories(window_icon PUBLIC ${CMAKE_SOURCE_DIR})
