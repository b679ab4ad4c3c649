# Every include points down: the bottom layers of src/ include only their own folder and the
# ones below them. Run as a test: cmake -DSRC=<src folder> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)
set(below_platform "")
set(below_shared platform)
set(below_link platform shared)
# The bank-table upload reads its file through programming/bank_table.h.
set(below_commands platform shared link programming)
set(below_app platform shared link commands)

set(failures "")
foreach(folder platform shared link commands app)
  file(GLOB_RECURSE sources ${SRC}/${folder}/*.h ${SRC}/${folder}/*.cpp)
  # Start-up creates every window of every subsystem: it sits on top of them all.
  list(FILTER sources EXCLUDE REGEX "/app/ui/application\\.(h|cpp)$")
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^#include \"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" target "${line}")
      if(NOT target STREQUAL folder AND NOT target IN_LIST below_${folder})
        file(RELATIVE_PATH shown ${SRC} ${source})
        string(APPEND failures "  ${shown}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "Includes that point up:\n${failures}")
endif()
