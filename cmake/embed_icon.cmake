# Writes a C++ source that holds PNG files as bytes, for src/app/window_icon.h:
#   cmake -DOUTPUT=window_icon.cc -P embed_icon.cmake FILE.png...
# The files are given smallest first, and the source names none of their
# paths, so the program's bytes do not depend on where it was built.
set(pngs)
set(past_script FALSE)
foreach(i RANGE 1 ${CMAKE_ARGC})
  if(i EQUAL CMAKE_ARGC)
    break()
  endif()
  if(past_script)
    list(APPEND pngs "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} MATCHES "embed_icon\\.cmake$")
    set(past_script TRUE)
  endif()
endforeach()
if(NOT OUTPUT OR NOT pngs)
  message(FATAL_ERROR "usage: cmake -DOUTPUT=FILE.cc -P embed_icon.cmake FILE.png...")
endif()

set(text "// Made at build time from the program's icon; see cmake/embed_icon.cmake.\n")
string(APPEND text "#include \"src/app/window_icon.h\"\n\nnamespace {\n\n")
set(names)
set(n 0)
foreach(png IN LISTS pngs)
  file(READ "${png}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Sixteen bytes a line.
  string(REPEAT "0x..," 16 line)
  string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
  string(APPEND text "const unsigned char kPicture${n}[] = {\n    ${bytes}\n};\n\n")
  list(APPEND names "kPicture${n}")
  math(EXPR n "${n} + 1")
endforeach()
list(JOIN names ", " joined)
string(APPEND text "}  // namespace\n\n"
                   "namespace app {\n\n"
                   "std::vector<std::span<const unsigned char>> WindowIconPngs() {\n"
                   "  return {${joined}};\n}\n\n"
                   "}  // namespace app\n")
file(WRITE "${OUTPUT}.new" "${text}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
