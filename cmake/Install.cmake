# Installation like any Unix tool: the program and its tools into bin, the
# plug-in headers with a CMake package and a pkg-config file to build plug-ins
# against, the documentation and the examples, and the manual page; and the
# Debian package made from the same rules (cpack -G DEB in the build tree).
# Every path inside the installed tree is relative, so a tree installed with
# `cmake --install BUILD --prefix DIR`, or by the package under /usr, works
# wherever it lands.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# An installed program finds its documentation from its own place, never from
# the source tree it was built in.
file(RELATIVE_PATH MICROCOSM_DOCDIR_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DOCDIR})
set_property(SOURCE ${PROJECT_SOURCE_DIR}/src/driver/usage.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS MICROCOSM_DOCDIR_FROM_BINDIR="${MICROCOSM_DOCDIR_FROM_BINDIR}")

install(TARGETS microcosm RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The command-line tools beside the program (microcosm-plot, and any other
# microcosm-* tool as it arrives).
file(GLOB MICROCOSM_TOOLS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/microcosm-*)
install(PROGRAMS ${MICROCOSM_TOOLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
# The Python reader of runs (also installable on its own: pip install ./python);
# the tools look for it here, beside their own place.
install(DIRECTORY python/microcosm DESTINATION ${CMAKE_INSTALL_DATADIR}/microcosm/python
  PATTERN "__pycache__" EXCLUDE)

# Every header of include/microcosm is part of the plug-in interface.
install(DIRECTORY include/microcosm DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")

set(MICROCOSM_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/microcosm)
configure_package_config_file(cmake/microcosm-config.cmake.in ${CMAKE_BINARY_DIR}/microcosm-config.cmake
  INSTALL_DESTINATION ${MICROCOSM_CMAKE_DIR} PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_BINDIR)
# Plug-ins cross into the program as C++ objects, so a plug-in built for one
# minor version is not promised to load into another.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/microcosm-config-version.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/microcosm-config.cmake ${CMAKE_BINARY_DIR}/microcosm-config-version.cmake
  DESTINATION ${MICROCOSM_CMAKE_DIR})

file(RELATIVE_PATH MICROCOSM_PREFIX_FROM_PCDIR ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" MICROCOSM_PREFIX_FROM_PCDIR "${MICROCOSM_PREFIX_FROM_PCDIR}")
configure_file(cmake/microcosm.pc.in ${CMAKE_BINARY_DIR}/microcosm.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/microcosm.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The documentation keeps the layout of the source tree (README.md, docs/,
# examples/), so that its links between files hold once installed.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs examples DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual page is help2man's rendering of what an installed program prints
# for --help and --version, with the sections --help leaves out (exit status,
# files, environment, examples) from man/microcosm.h2m. The documentation
# directory is only known when installing, so the page is written with a mark
# in its place, and the installation fills it in.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(MICROCOSM_DOCDIR_MARK "@MICROCOSM_DOCDIR@")
  add_executable(microcosm_manual_help man/manual_help.cpp src/driver/command_line.cpp src/driver/usage.cpp
    src/driver/thread_count.cpp)
  target_include_directories(microcosm_manual_help PRIVATE src)
  target_link_libraries(microcosm_manual_help PRIVATE CLI11::CLI11)
  target_compile_definitions(microcosm_manual_help PRIVATE
    MICROCOSM_VERSION="${PROJECT_VERSION}" MICROCOSM_DOCDIR_MARK="${MICROCOSM_DOCDIR_MARK}")
  set(MICROCOSM_MANUAL ${CMAKE_BINARY_DIR}/man/microcosm.1)
  add_custom_command(OUTPUT ${MICROCOSM_MANUAL}
    COMMAND ${HELP2MAN} --no-info --section=1 "--source=microcosm ${PROJECT_VERSION}"
            "--name=simulate the evolution of microbial communities in space"
            --include=${PROJECT_SOURCE_DIR}/man/microcosm.h2m --output=${MICROCOSM_MANUAL}
            $<TARGET_FILE:microcosm_manual_help>
    DEPENDS microcosm_manual_help ${PROJECT_SOURCE_DIR}/man/microcosm.h2m
    COMMENT "Writing the manual page microcosm(1)" VERBATIM)
  add_custom_target(microcosm_manual ALL DEPENDS ${MICROCOSM_MANUAL})

  if(IS_ABSOLUTE "${CMAKE_INSTALL_DOCDIR}")
    set(MICROCOSM_INSTALLED_DOCDIR "${CMAKE_INSTALL_DOCDIR}")
  else()
    set(MICROCOSM_INSTALLED_DOCDIR "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}")
  endif()
  install(CODE "
    file(READ \"${MICROCOSM_MANUAL}\" page)
    string(REPLACE \"-\" \"\\\\-\" docdir \"${MICROCOSM_INSTALLED_DOCDIR}\")
    string(REPLACE \"${MICROCOSM_DOCDIR_MARK}\" \"\${docdir}\" page \"\${page}\")
    file(WRITE \"${CMAKE_BINARY_DIR}/man/installed/microcosm.1\" \"\${page}\")")
  install(FILES ${CMAKE_BINARY_DIR}/man/installed/microcosm.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "help2man not found: the manual page microcosm(1) is neither built nor installed")
endif()

# The Debian package: installs under /usr. Its library dependencies come from
# dpkg-shlibdeps (Boost is used through headers only; libnetcdf is found
# there); the Python the tools and the reader run on is recommended, not
# required.
set(CPACK_PACKAGE_NAME microcosm)
set(CPACK_PACKAGE_VENDOR "microcosm developers")
set(CPACK_PACKAGE_CONTACT "microcosm developers <microcosm@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "simulator of the evolution of microbial communities in space")
set(CPACK_PACKAGE_DESCRIPTION
  "microcosm runs model scripts of microbial populations on a lattice of well-mixed cells: substrates, polymorphic populations, phages, mutation, gene transfer and loss, flow, diffusion and chemotaxis. Includes the plug-in headers, the documentation and the examples.")
# Staged through DESTDIR, the installation runs with /usr as its prefix, so
# the manual page in the package names /usr/share/doc/microcosm.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The NetCDF library is loaded by name, not linked, so the package that holds
# it is named here: dpkg-shlibdeps sees only the linked ones.
if(MICROCOSM_NETCDF_PACKAGE)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${MICROCOSM_NETCDF_PACKAGE}")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3, python3-matplotlib, python3-xarray, python3-netcdf4, python3-pandas, parallel")
include(CPack)
