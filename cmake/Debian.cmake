# Debian packages (cpack -G DEB in the build folder): vona-desktop holds what runs (vdesk, the
# libraries, the registry, the man page and completions), libvona-desktop-dev what a program
# builds against (headers, CMake package, pkg-config file, the libraries' development links).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vona-desktop)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "vona-desktop")
set(CPACK_PACKAGE_CONTACT "vona-desktop maintainers <maintainers@vona-desktop.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop content provider for Unix, its framework and vdesk")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME vona-desktop)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "desktop content provider for Unix, with the vdesk command\n The user's file system and desktop as a tree of contents with properties,\n commands run as tasks, change events, a trash and interaction requests.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libvona-desktop-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DESCRIPTION
  "development files of vona-desktop\n Headers, the CMake package VonaDesktop and the pkg-config file vona-desktop.pc\n for programs that use the desktop content provider.")
# The runtime's dependencies come from its binaries; the development files need the very
# libraries they were made with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${VONA_BUILD_LIBDIR})
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "vona-desktop (= ${PROJECT_VERSION})")
include(CPack)
