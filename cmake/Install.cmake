# Installs VRK like a Linux program: the three programs, the desktop entry, the icons in the
# hicolor theme, the AppStream metainfo, the manual pages and the bash completion of vrkctl.
include(GNUInstallDirs)

set(VRK_APP_ID org.vrk.vrk)
set(dist ${PROJECT_SOURCE_DIR}/dist)
set(generated ${PROJECT_BINARY_DIR}/dist)

option(VRK_STRIP_INSTALL "Install the programs without symbols and compiler notes (packages)" OFF)
foreach(program vrk vrkctl vrk-sim)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    if(VRK_STRIP_INSTALL)
      install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                      --remove-section=.comment
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)")
    endif()
  endif()
endforeach()
# The printer module, beside the libraries, where the programs look for it (src/CMakeLists.txt).
if(TARGET vrk_print)
  install(TARGETS vrk_print LIBRARY DESTINATION ${VRK_MODULE_DIR})
  if(VRK_STRIP_INSTALL)
    install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                    --remove-section=.comment
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VRK_MODULE_DIR}/$<TARGET_FILE_NAME:vrk_print>\"
                    COMMAND_ERROR_IS_FATAL ANY)")
  endif()
endif()

install(FILES ${dist}/${VRK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${dist}/${VRK_APP_ID}.metainfo.xml.in ${generated}/${VRK_APP_ID}.metainfo.xml
               @ONLY)
install(FILES ${generated}/${VRK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The PNG sizes are rendered from QzDrive.ico; the SVG is the same loudspeaker drawn as vectors.
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/vrk-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${VRK_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/vrk.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${VRK_APP_ID}.svg)
# Copied into a new working directory (vrk --vrk-dir), where the program looks for its icon.
install(FILES ${PROJECT_SOURCE_DIR}/assets/QzDrive.ico DESTINATION ${CMAKE_INSTALL_DATADIR}/vrk)

install(FILES ${dist}/bash-completion/vrkctl
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# Manual pages and the change log are installed compressed, as Debian wants them.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed)
foreach(page vrk vrkctl vrk-sim)
  configure_file(${dist}/man/${page}.1 ${generated}/${page}.1 @ONLY)
  list(APPEND compressed ${generated}/${page}.1)
endforeach()
configure_file(${dist}/changelog ${generated}/changelog @ONLY)
list(APPEND compressed ${generated}/changelog)
set(gz_files)
foreach(file IN LISTS compressed)
  add_custom_command(OUTPUT ${file}.gz COMMAND ${GZIP_PROGRAM} -9nkf ${file} DEPENDS ${file}
                     VERBATIM)
  list(APPEND gz_files ${file}.gz)
endforeach()
add_custom_target(vrk_dist_files ALL DEPENDS ${gz_files})
foreach(page vrk vrkctl vrk-sim)
  install(FILES ${generated}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${dist}/copyright ${generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vrk)
