# The Windows build folder laid out as the installed program: every .exe in the build folder's
# top, beside the C++ runtime's DLLs and, with the window, Qt's DLLs, plugins, Portuguese and a
# qt.conf that points Qt at them; so each .exe runs under Wine as it will on Windows.
# windows-files.txt lists what a package ships (scripts/package reads it); the offscreen platform
# and Qt Test stay in the build folder for the tests.

# The C++ runtime the compiler links against, as DLLs.
set(ORBIDEX_WINDOWS_FILES)
set(_copies)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${_path}")
    find_file(_path_${dll} ${dll} PATHS /usr/x86_64-w64-mingw32/lib NO_DEFAULT_PATH REQUIRED)
    set(_path ${_path_${dll}})
  endif()
  list(APPEND _copies "${_path}|${dll}")
  list(APPEND ORBIDEX_WINDOWS_FILES ${dll})
endforeach()

if(TARGET Qt6::Core)
  set(_qt ${ORBIDEX_QT_WINDOWS_PREFIX})
  set(_shipped bin/Qt6Core.dll|Qt6Core.dll bin/Qt6Gui.dll|Qt6Gui.dll
      plugins/imageformats/qgif.dll|imageformats/qgif.dll
      plugins/imageformats/qico.dll|imageformats/qico.dll
      plugins/imageformats/qjpeg.dll|imageformats/qjpeg.dll)
  if(TARGET orbidex)
    list(APPEND _shipped bin/Qt6Widgets.dll|Qt6Widgets.dll
         plugins/platforms/qwindows.dll|platforms/qwindows.dll
         plugins/styles/qwindowsvistastyle.dll|styles/qwindowsvistastyle.dll)
  endif()
  foreach(entry IN LISTS _shipped)
    string(REPLACE "|" ";" _pair "${entry}")
    list(GET _pair 0 _from)
    list(GET _pair 1 _to)
    list(APPEND _copies "${_qt}/${_from}|${_to}")
    list(APPEND ORBIDEX_WINDOWS_FILES ${_to})
  endforeach()
  if(TARGET orbidex_ui AND ORBIDEX_TESTS)
    list(APPEND _copies "${_qt}/bin/Qt6Test.dll|Qt6Test.dll"
         "${_qt}/bin/Qt6Widgets.dll|Qt6Widgets.dll"
         "${_qt}/plugins/platforms/qoffscreen.dll|platforms/qoffscreen.dll")
  endif()
  # Qt's own dialogs in Portuguese, the same file as on Linux.
  find_file(ORBIDEX_QT_PT_BR qtbase_pt_BR.qm PATHS /usr/share/qt6/translations
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  list(APPEND _copies "${ORBIDEX_QT_PT_BR}|translations/qtbase_pt_BR.qm")
  list(APPEND ORBIDEX_WINDOWS_FILES translations/qtbase_pt_BR.qm)
  # Qt's folders relative to the programs (by default Qt looks beside its Core DLL's parent).
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/qt.conf
       CONTENT "[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n")
  list(APPEND ORBIDEX_WINDOWS_FILES qt.conf)
endif()

set(_outputs)
set(_commands)
list(REMOVE_DUPLICATES _copies)
foreach(entry IN LISTS _copies)
  string(REPLACE "|" ";" _pair "${entry}")
  list(GET _pair 0 _from)
  list(GET _pair 1 _to)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${_to}
                     COMMAND ${CMAKE_COMMAND} -E copy ${_from} ${CMAKE_BINARY_DIR}/${_to}
                     DEPENDS ${_from} VERBATIM)
  list(APPEND _outputs ${CMAKE_BINARY_DIR}/${_to})
endforeach()
add_custom_target(orbidex_windows_files ALL DEPENDS ${_outputs})
foreach(program orbidexctl orbidex)
  if(TARGET ${program})
    add_dependencies(${program} orbidex_windows_files)
    list(APPEND ORBIDEX_WINDOWS_FILES ${program}.exe)
  endif()
endforeach()
# The technician's guide ships as guia\ beside the programs, where the window's F1 looks first.
if(TARGET orbidex_guide)
  add_dependencies(orbidex_windows_files orbidex_guide)
  foreach(_page IN LISTS ORBIDEX_GUIDE_FILES)
    file(RELATIVE_PATH _relative ${CMAKE_SOURCE_DIR}/docs ${_page})
    list(APPEND ORBIDEX_WINDOWS_FILES ${_relative})
  endforeach()
endif()
list(JOIN ORBIDEX_WINDOWS_FILES "\n" _listing)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/windows-files.txt CONTENT "${_listing}\n")

# The programs' icon: an .ico drawn from the desktop entry's SVG at build time, built into both
# .exe files (IDI_ICON1 is the name Qt's windows take their default icon from).
find_program(ORBIDEX_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ORBIDEX_ICOTOOL icotool REQUIRED)
set(_icon_dir ${CMAKE_BINARY_DIR}/generated/icon)
set(_pngs)
set(_icon_commands)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND _icon_commands COMMAND ${ORBIDEX_RSVG_CONVERT} -w ${size} -h ${size}
       -o ${_icon_dir}/orbidex-${size}.png ${CMAKE_SOURCE_DIR}/packaging/orbidex.svg)
  if(size EQUAL 256)
    list(APPEND _pngs -r ${_icon_dir}/orbidex-${size}.png)  # stored as PNG, as Windows does
  else()
    list(APPEND _pngs ${_icon_dir}/orbidex-${size}.png)
  endif()
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/generated/orbidex.ico
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${_icon_dir}
                   ${_icon_commands}
                   COMMAND ${ORBIDEX_ICOTOOL} -c -o ${CMAKE_BINARY_DIR}/generated/orbidex.ico ${_pngs}
                   DEPENDS ${CMAKE_SOURCE_DIR}/packaging/orbidex.svg VERBATIM)
# Written only when it changes: a new date would build the resource and link both again.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/orbidex.rc
     CONTENT "IDI_ICON1 ICON \"${CMAKE_BINARY_DIR}/generated/orbidex.ico\"\n")
set_source_files_properties(${CMAKE_BINARY_DIR}/generated/orbidex.rc PROPERTIES
                            OBJECT_DEPENDS ${CMAKE_BINARY_DIR}/generated/orbidex.ico)
foreach(program orbidexctl orbidex)
  if(TARGET ${program})
    target_sources(${program} PRIVATE ${CMAKE_BINARY_DIR}/generated/orbidex.rc)
  endif()
endforeach()
