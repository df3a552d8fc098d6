# Shared compile settings for every target of the project.

# Line tables are all that sanitizer reports and failing tests need for
# their stacks; full debug information costs half as much compile time again.
if(VONA_LINE_TABLES)
  foreach(config DEBUG RELWITHDEBINFO)
    foreach(lang C CXX)
      string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${lang}_FLAGS_${config}
             "${CMAKE_${lang}_FLAGS_${config}}")
    endforeach()
  endforeach()
endif()

# A library's calls of its own functions are bound when it is linked, not looked up by name at
# every start: a short vdesk command spent a fifth of its instructions in those look-ups.
string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,-Bsymbolic-functions")
string(APPEND CMAKE_MODULE_LINKER_FLAGS " -Wl,-Bsymbolic-functions")

add_library(vona_warnings INTERFACE)
target_compile_options(vona_warnings INTERFACE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
# GCC 12 at -O2 reports -Wrestrict inside libstdc++'s own string assignment
# (a known false positive of that release).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(vona_warnings INTERFACE -Wno-restrict)
endif()
if(VONA_WERROR)
  target_compile_options(vona_warnings INTERFACE -Werror)
endif()

# vona_glob(VAR dir...) collects the C++ sources of the given folders.
function(vona_glob var)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND result ${found})
  endforeach()
  set(${var} ${result} PARENT_SCOPE)
endfunction()

# Component libraries are recorded here and registered into the build's registry.
set_property(GLOBAL PROPERTY VONA_COMPONENTS "")
function(vona_component target)
  set_property(GLOBAL APPEND PROPERTY VONA_COMPONENTS ${target})
endfunction()
