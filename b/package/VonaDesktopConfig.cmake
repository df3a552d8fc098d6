# VonaDesktop: the desktop content provider's framework and client layer.
# find_package(VonaDesktop 0.1 REQUIRED) gives
#   VonaDesktop::client  the client layer (boot, names, helpers, adapters), with the framework
#   VonaDesktop::vona    the framework alone (types, interfaces, service manager)
#   VonaDesktop::filehelper  the file helper library (path arithmetic, whole-tree copy, move, delete)
# Programs linked to them find the libraries and the component registry in
# ${VonaDesktop_LIBRARY_DIR}.

####### Expanded from @PACKAGE_INIT@ by configure_package_config_file() #######
####### Any changes to this file will be overwritten by the next CMake run ####
####### The input file was VonaDesktopConfig.cmake.in                            ########

get_filename_component(PACKAGE_PREFIX_DIR "${CMAKE_CURRENT_LIST_DIR}/../../../" ABSOLUTE)

macro(set_and_check _var _file)
  set(${_var} "${_file}")
  if(NOT EXISTS "${_file}")
    message(FATAL_ERROR "File or directory ${_file} referenced by variable ${_var} does not exist !")
  endif()
endmacro()

macro(check_required_components _NAME)
  foreach(comp ${${_NAME}_FIND_COMPONENTS})
    if(NOT ${_NAME}_${comp}_FOUND)
      if(${_NAME}_FIND_REQUIRED_${comp})
        set(${_NAME}_FOUND FALSE)
      endif()
    endif()
  endforeach()
endmacro()

####################################################################################

include(CMakeFindDependencyMacro)
find_dependency(Threads)

include(${CMAKE_CURRENT_LIST_DIR}/VonaDesktopTargets.cmake)
set_and_check(VonaDesktop_LIBRARY_DIR "${PACKAGE_PREFIX_DIR}/lib/vona")
set(VonaDesktop_REGISTRY "${PACKAGE_PREFIX_DIR}/lib/vona/vona.registry")
check_required_components(VonaDesktop)
