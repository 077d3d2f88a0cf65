# A Debian package: cpack -G DEB in the build directory (scripts/package does it all).
# cpack packs what was built and does not build everything again first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_PACKAGE_NAME vrk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VRK developers")
set(CPACK_PACKAGE_CONTACT "VRK developers <vrk@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tune loudspeaker-management processors over serial ports")
set(CPACK_PACKAGE_DESCRIPTION
    "VRK connects to digital loudspeaker-management processors (2 to 4\n\
inputs, 4 to 8 outputs) on RS-232 or USB serial adapters and edits every\n\
parameter while the processor plays: gain, mute, polarity, delay, six-band\n\
equalisers, crossovers, limiters and routing, with the frequency response\n\
drawn. It manages the processor's 30 programs and keeps parameter and\n\
program-bank files.\n\
.\n\
The package holds the program vrk, the command-line tool vrkctl for backups\n\
and scripted work, and vrk-sim, a simulated processor on a pseudo-terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Qt libraries come from the programs' links; the fonts the dialogs were laid out in
# (Arial and Times New Roman metrics) and one with the Chinese message texts are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
include(CPack)
