# Debian's hardening for everything built here, as dpkg-buildflags gives it with every feature on:
# fortified string and memory calls, a stack protector, relro and bind-now, position-independent
# code. The paths of the source and build trees are mapped away, so they are not in the program.
# Left out under the sanitizers, which fortification gets in the way of.
find_program(PELLIO_DPKG_BUILDFLAGS dpkg-buildflags)
if(PELLIO_DPKG_BUILDFLAGS AND NOT PELLIO_SANITIZE AND NOT MSVC)
  foreach(kind IN ITEMS CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${PELLIO_DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    # The build type chooses optimisation and debug information; the path map is ours, below.
    list(FILTER flags EXCLUDE REGEX "^(-O[0-9sgz]?|-g[0-9]?|-ffile-prefix-map=.*)$")
    set(pellio_hardening_${kind} ${flags})
  endforeach()
  # Fortification needs optimisation, which a debug build does not have.
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_compile_options(${pellio_hardening_CPPFLAGS})
  endif()
  add_compile_options(${pellio_hardening_CXXFLAGS} -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
                      -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
  add_link_options(${pellio_hardening_LDFLAGS})
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
endif()
