#----------------------------------------------------------------
# Generated CMake target import file.
#----------------------------------------------------------------

# Commands may need to know the format version.
set(CMAKE_IMPORT_FILE_VERSION 1)

# Import target "VonaDesktop::vona" for configuration ""
set_property(TARGET VonaDesktop::vona APPEND PROPERTY IMPORTED_CONFIGURATIONS NOCONFIG)
set_target_properties(VonaDesktop::vona PROPERTIES
  IMPORTED_LOCATION_NOCONFIG "${_IMPORT_PREFIX}/lib/vona/libvona.so.0.1.0"
  IMPORTED_SONAME_NOCONFIG "libvona.so.0"
  )

list(APPEND _cmake_import_check_targets VonaDesktop::vona )
list(APPEND _cmake_import_check_files_for_VonaDesktop::vona "${_IMPORT_PREFIX}/lib/vona/libvona.so.0.1.0" )

# Import target "VonaDesktop::filehelper" for configuration ""
set_property(TARGET VonaDesktop::filehelper APPEND PROPERTY IMPORTED_CONFIGURATIONS NOCONFIG)
set_target_properties(VonaDesktop::filehelper PROPERTIES
  IMPORTED_LOCATION_NOCONFIG "${_IMPORT_PREFIX}/lib/vona/libfilehelper.so.0.1.0"
  IMPORTED_SONAME_NOCONFIG "libfilehelper.so.0"
  )

list(APPEND _cmake_import_check_targets VonaDesktop::filehelper )
list(APPEND _cmake_import_check_files_for_VonaDesktop::filehelper "${_IMPORT_PREFIX}/lib/vona/libfilehelper.so.0.1.0" )

# Import target "VonaDesktop::client" for configuration ""
set_property(TARGET VonaDesktop::client APPEND PROPERTY IMPORTED_CONFIGURATIONS NOCONFIG)
set_target_properties(VonaDesktop::client PROPERTIES
  IMPORTED_LOCATION_NOCONFIG "${_IMPORT_PREFIX}/lib/vona/libvonaclient.so.0.1.0"
  IMPORTED_SONAME_NOCONFIG "libvonaclient.so.0"
  )

list(APPEND _cmake_import_check_targets VonaDesktop::client )
list(APPEND _cmake_import_check_files_for_VonaDesktop::client "${_IMPORT_PREFIX}/lib/vona/libvonaclient.so.0.1.0" )

# Commands beyond this point should not need to know the version.
set(CMAKE_IMPORT_FILE_VERSION)
