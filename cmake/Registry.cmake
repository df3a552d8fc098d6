# Registers every component library that the build makes into <build>/vona.registry, so that the
# client and the tests find the services without any set-up.
get_property(components GLOBAL PROPERTY VONA_COMPONENTS)
set(VONA_BUILD_REGISTRY ${CMAKE_BINARY_DIR}/vona.registry)
if(TARGET vona-register AND components)
  set(libs)
  foreach(component ${components})
    list(APPEND libs $<TARGET_FILE:${component}>)
  endforeach()
  add_custom_command(OUTPUT ${VONA_BUILD_REGISTRY}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${VONA_BUILD_REGISTRY}
    COMMAND vona-register ${VONA_BUILD_REGISTRY} ${libs}
    DEPENDS vona-register ${components}
    COMMENT "Registering components")
  add_custom_target(vona_registry ALL DEPENDS ${VONA_BUILD_REGISTRY})
endif()
