# Concatenates the string-table sources and writes them as a byte array.
set(_all "")
foreach(f ${INPUTS})
  file(READ ${f} _hex HEX)
  string(APPEND _all "${_hex}0a")
endforeach()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_all}")
file(WRITE ${OUT}.tmp "// Generated from res/strings/*.txt\n#include <cstddef>\nextern const unsigned char kQuboStringTableData[] = {${_bytes}0x00};\nextern const std::size_t kQuboStringTableSize = sizeof(kQuboStringTableData) - 1;\n")
file(RENAME ${OUT}.tmp ${OUT})
