# The public headers: the one list of what a client compiles against. They are installed into
# the include root (component dev) and staged in the build's public tree, through which a
# target with the property VONA_PUBLIC_HEADERS_ONLY (vdesk) is held to them.
set(VONA_PUBLIC_HEADERS
  # folder or file           below the include root
  framework/include          .
  client/include             .
  trash/include/trash/TrashCanNames.hpp           trash
  outside/filehelper/include/filehelper/file_helper.hpp  filehelper)

set(staged)
while(VONA_PUBLIC_HEADERS)
  list(POP_FRONT VONA_PUBLIC_HEADERS source destination)
  set(source ${CMAKE_SOURCE_DIR}/${source})
  if(IS_DIRECTORY ${source})
    install(DIRECTORY ${source}/ DESTINATION ${VONA_INSTALL_INCLUDEDIR}/${destination} COMPONENT dev)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${source} ${source}/*.hpp)
  else()
    install(FILES ${source} DESTINATION ${VONA_INSTALL_INCLUDEDIR}/${destination} COMPONENT dev)
    get_filename_component(files ${source} NAME)
    get_filename_component(source ${source} DIRECTORY)
  endif()
  foreach(file ${files})
    set(copy ${VONA_PUBLIC_HEADER_DIR}/${destination}/${file})
    add_custom_command(OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -E copy ${source}/${file} ${copy}
      DEPENDS ${source}/${file} VERBATIM)
    list(APPEND staged ${copy})
  endforeach()
endwhile()
add_custom_target(vona_public_headers DEPENDS ${staged})
