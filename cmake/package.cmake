# Installed layout and the Debian package built by scripts/package (cpack -G DEB).
include(GNUInstallDirs)

# `cmake --install` and cpack install what scripts/package built, not the whole tree (tests,
# benchmarks).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

foreach(program orbidex orbidexctl orbidex-vprinter)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

set(_packaging ${CMAKE_SOURCE_DIR}/packaging)
install(FILES ${_packaging}/orbidex.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_packaging}/orbidex.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
set(_docdir ${CMAKE_INSTALL_DATADIR}/doc/orbidex)
install(FILES ${_packaging}/copyright DESTINATION ${_docdir})
# The technician's guide (F1 in the window opens it from here).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/guia DESTINATION ${_docdir})
install(FILES ${_packaging}/completion/orbidexctl
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# Manual pages and the changelog go compressed, as Debian wants them (gzip -9n: no name, no
# time stamp, so the package is reproducible).
set(_compressed)
foreach(page orbidex.1 orbidexctl.1 orbidex-vprinter.1)
  set(_out ${CMAKE_BINARY_DIR}/packaging/${page}.gz)
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND gzip -9n -c ${_packaging}/man/${page} > ${_out}
    DEPENDS ${_packaging}/man/${page} VERBATIM)
  list(APPEND _compressed ${_out})
  install(FILES ${_out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
set(_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9n -c ${_packaging}/changelog > ${_changelog}
  DEPENDS ${_packaging}/changelog VERBATIM)
install(FILES ${_changelog} DESTINATION ${_docdir})
add_custom_target(orbidex_docs ALL DEPENDS ${_compressed} ${_changelog})

set(ORBIDEX_PACKAGE_MAINTAINER "KESTRA <suporte@kestra.example>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orbidex)
set(CPACK_PACKAGE_VENDOR KESTRA)
set(CPACK_PACKAGE_CONTACT ${ORBIDEX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service and test tool for Brazilian fiscal printers")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Orbidex finds a fiscal printer (ECF with MFD) on a serial or USB-serial
port, shows its state, programs it, exercises every fiscal document, issues
X and Z reports and reads the fiscal memory and the detail tape back into
text files.

The package holds the desktop application (orbidex), its command-line front
end (orbidexctl) and a virtual printer (orbidex-vprinter) for trying every
feature without hardware.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Shared-library dependencies come from dpkg-shlibdeps, not from a hand-kept list.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own dialogs (file dialogs, the standard buttons) speak Portuguese with Qt's translation.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
