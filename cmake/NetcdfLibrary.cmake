# The file name the NetCDF library is loaded by (MICROCOSM_NETCDF_LIBRARY), and
# the Debian package that holds it when dpkg knows (MICROCOSM_NETCDF_PACKAGE),
# from the imported target of find_package(netCDF).
set(MICROCOSM_NETCDF_LIBRARY "")
foreach(property IMPORTED_SONAME IMPORTED_SONAME_RELEASE IMPORTED_SONAME_NONE IMPORTED_SONAME_NOCONFIG
    IMPORTED_LOCATION IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_NONE IMPORTED_LOCATION_NOCONFIG)
  get_target_property(value netCDF::netcdf ${property})
  if(value AND NOT MICROCOSM_NETCDF_LIBRARY)
    get_filename_component(MICROCOSM_NETCDF_LIBRARY "${value}" NAME)
  endif()
endforeach()
if(NOT MICROCOSM_NETCDF_LIBRARY)
  message(FATAL_ERROR "The file name of the NetCDF library is not known (netCDF::netcdf names no library file)")
endif()
message(STATUS "NetCDF output loads ${MICROCOSM_NETCDF_LIBRARY}")
# The Debian package that holds it, for the dependencies of ours.
find_library(MICROCOSM_NETCDF_FILE NAMES ${MICROCOSM_NETCDF_LIBRARY})
find_program(DPKG_QUERY dpkg-query)
if(MICROCOSM_NETCDF_FILE AND DPKG_QUERY)
  get_filename_component(netcdf_file "${MICROCOSM_NETCDF_FILE}" REALPATH)
  execute_process(COMMAND ${DPKG_QUERY} -S "${netcdf_file}" OUTPUT_VARIABLE netcdf_owner
    RESULT_VARIABLE netcdf_query ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(netcdf_query EQUAL 0 AND netcdf_owner MATCHES "^([^:, ]+)")
    set(MICROCOSM_NETCDF_PACKAGE "${CMAKE_MATCH_1}")
  endif()
endif()
