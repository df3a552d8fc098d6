# Libraries find each other in their own folder once installed. Shared
# libraries carry the project's version (libvona.so.0 -> libvona.so.0.1.0); the
# connector, a module that only the loader opens, has no soname to version.
foreach(lib vona vonaclient filehelper vonatrash unxdesktop desktopprovider)
  if(TARGET ${lib})
    set_target_properties(${lib} PROPERTIES INSTALL_RPATH "$ORIGIN")
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
      set_target_properties(${lib} PROPERTIES
        VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
    endif()
  endif()
endforeach()

# The installed registry names the component libraries relative to itself, so
# that the installation works wherever it is put. A staged installation
# (DESTDIR, as packaging makes) is registered where it is staged.
get_property(components GLOBAL PROPERTY VONA_COMPONENTS)
set(installed_libs)
foreach(component ${components})
  list(APPEND installed_libs "\${staged}/${VONA_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${component}>")
endforeach()
if(TARGET vona-register AND components)
  install(CODE "
    set(staged \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    set(registry \"\${staged}/${VONA_INSTALL_LIBDIR}/vona.registry\")
    file(REMOVE \"\${registry}\")
    execute_process(COMMAND \"\${staged}/${CMAKE_INSTALL_BINDIR}/vona-register\"
                            --relative \"\${registry}\" ${installed_libs}
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR \"registering the installed components failed\")
    endif()
  ")
endif()

include(cmake/Package.cmake)
include(cmake/Debian.cmake)
