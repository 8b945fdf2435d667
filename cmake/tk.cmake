# Finds Tk and the Tcl beneath it: PkgConfig::TK and TK_VERSION_USED.
# REQUIRES: PkgConfig found.
#
# The Tk to build with, by its pkg-config module: "tk" where the system names
# its default Tk so (Debian's tk-dev, Fedora's tk-devel, Homebrew), else
# Tk 8.6, else Tk 9.0 (Debian's tk9.0-dev). -DTK_MODULE=tk9.0 chooses one.
set(TK_MODULE "" CACHE STRING "The pkg-config module of the Tk to build with, such as tk8.6 or tk9.0; empty to choose")
set(tk_candidates tk tk8.6 tk9.0)
if(NOT TK_MODULE STREQUAL "")
  set(tk_candidates "${TK_MODULE}")
endif()
set(tk_module "")
set(saved_pkg_config_path "$ENV{PKG_CONFIG_PATH}")
foreach(candidate IN LISTS tk_candidates)
  # Debian's tk9.0.pc (and tk8.6.pc) requires the module "tcl", which is the
  # default Tcl (8.6) or missing, not Tk's own. For a Tk of one series, an
  # alias in the build tree has "tcl" name the Tcl of the same series.
  if(candidate MATCHES "^tk([0-9]+\\.[0-9]+)$")
    set(tk_series "${CMAKE_MATCH_1}")
    pkg_check_modules(TCL_OF_TK QUIET tcl${tk_series})
    if(TCL_OF_TK_FOUND)
      file(WRITE "${CMAKE_BINARY_DIR}/tcl-alias-${tk_series}/tcl.pc"
           "Name: tcl\nDescription: Tcl ${tk_series}, by the name Tk ${tk_series} requires it\n"
           "Version: ${TCL_OF_TK_VERSION}\nRequires: tcl${tk_series}\n")
      set(ENV{PKG_CONFIG_PATH} "${CMAKE_BINARY_DIR}/tcl-alias-${tk_series}:${saved_pkg_config_path}")
    endif()
  endif()
  pkg_check_modules(TK QUIET IMPORTED_TARGET ${candidate})
  set(ENV{PKG_CONFIG_PATH} "${saved_pkg_config_path}")
  if(TK_FOUND)
    set(tk_module "${candidate}")
    break()
  endif()
endforeach()
if(NOT TK_FOUND)
  if(TK_MODULE STREQUAL "")
    message(FATAL_ERROR "No Tk found through pkg-config (modules tk, tk8.6 or tk9.0). Install Tk's "
                        "development files (Debian's tk-dev, Fedora's tk-devel) or name the module "
                        "with -DTK_MODULE=….")
  else()
    message(FATAL_ERROR "TK_MODULE=${TK_MODULE}, but pkg-config has no such module, or lacks one it "
                        "requires (Tcl's, and for Tcl 9 libtommath's: Debian's tcl9.0-dev and "
                        "libtommath-dev).")
  endif()
endif()
if(TK_VERSION VERSION_LESS 8.6)
  message(FATAL_ERROR "The Tk found (module ${tk_module}) is ${TK_VERSION}; the window needs "
                      "Tk 8.6 or later.")
endif()
# The Tcl beneath it, as its header says: what the toolkit compiles against.
find_file(TCL_HEADER tcl.h PATHS ${TK_INCLUDE_DIRS} NO_DEFAULT_PATH NO_CACHE)
set(TCL_VERSION "unknown")
if(TCL_HEADER)
  file(STRINGS "${TCL_HEADER}" tcl_patch_level LIMIT_COUNT 1
       REGEX "^#[ \t]*define[ \t]+TCL_PATCH_LEVEL[ \t]")
  string(REGEX REPLACE ".*\"(.*)\".*" "\\1" TCL_VERSION "${tcl_patch_level}")
endif()
message(STATUS "Building with Tk ${TK_VERSION} (module ${tk_module}) and Tcl ${TCL_VERSION}")
string(REGEX MATCH "^[0-9]+\\.[0-9]+" tk_series "${TK_VERSION}")
set(TK_VERSION_USED "${tk_series}" CACHE INTERNAL "The Tk series this build uses, such as 8.6")
