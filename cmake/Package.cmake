# What a program outside this tree builds against: the CMake package
# VonaDesktop (imported targets VonaDesktop::vona, VonaDesktop::client) and the
# pkg-config file vona-desktop.pc. Both locate the installation from where they
# lie, so a moved prefix works as well as the one installed to.
include(CMakePackageConfigHelpers)

set(VONA_CMAKE_PACKAGE_DIR lib/cmake/VonaDesktop)
set(VONA_PKGCONFIG_DIR lib/pkgconfig)

install(EXPORT VonaDesktopTargets NAMESPACE VonaDesktop:: DESTINATION ${VONA_CMAKE_PACKAGE_DIR}
  COMPONENT dev)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/package/VonaDesktopConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/VonaDesktopConfig.cmake INSTALL_DESTINATION ${VONA_CMAKE_PACKAGE_DIR}
  PATH_VARS VONA_INSTALL_LIBDIR)
# 0.x releases keep their interfaces within one minor version only; a later
# 1.0 keeps them within the major version.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/VonaDesktopConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/VonaDesktopConfig.cmake
  ${CMAKE_BINARY_DIR}/package/VonaDesktopConfigVersion.cmake
  DESTINATION ${VONA_CMAKE_PACKAGE_DIR} COMPONENT dev)

# The .pc file finds the prefix from its own folder (pkg-config's pcfiledir).
file(RELATIVE_PATH VONA_PKGCONFIG_TO_PREFIX /${VONA_PKGCONFIG_DIR} /)
string(REGEX REPLACE "/$" "" VONA_PKGCONFIG_TO_PREFIX "${VONA_PKGCONFIG_TO_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/package/vona-desktop.pc.in
  ${CMAKE_BINARY_DIR}/package/vona-desktop.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/vona-desktop.pc DESTINATION ${VONA_PKGCONFIG_DIR}
  COMPONENT dev)
