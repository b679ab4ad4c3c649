# Qt for the Windows build: the prefix scripts/qt-windows unpacks (or builds) into a cache
# outside the build folders, the host's Qt tools (moc, rcc, uic) beside it.
execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/qt-windows
                OUTPUT_VARIABLE ORBIDEX_QT_WINDOWS_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE _result)
if(NOT _result EQUAL 0 OR NOT IS_DIRECTORY "${ORBIDEX_QT_WINDOWS_PREFIX}")
  message(FATAL_ERROR "No Qt for Windows (scripts/qt-windows said why above)")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${ORBIDEX_QT_WINDOWS_PREFIX})
list(APPEND CMAKE_PREFIX_PATH ${ORBIDEX_QT_WINDOWS_PREFIX})
set(QT_HOST_PATH /usr CACHE PATH "The host's Qt, for moc, rcc and uic")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
