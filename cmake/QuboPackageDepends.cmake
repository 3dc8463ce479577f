# Read by cpack for each generator: the Debian package's Depends, from
# dpkg-shlibdeps on the built programs and libraries. The libraries found in
# the private folders are the package's own and give no dependency.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(QUBO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT QUBO_DPKG_SHLIBDEPS)
  message(FATAL_ERROR "dpkg-shlibdeps (dpkg-dev) is needed to find the package's dependencies")
endif()
set(_args "")
foreach(dir IN LISTS QUBO_PRIVATE_LIB_DIRS)
  list(APPEND _args "-l${dir}")
endforeach()
# dpkg-shlibdeps wants a debian/control in the folder it runs in.
file(MAKE_DIRECTORY "${QUBO_SHLIBDEPS_DIR}/debian")
file(WRITE "${QUBO_SHLIBDEPS_DIR}/debian/control" "")
execute_process(COMMAND "${QUBO_DPKG_SHLIBDEPS}" --ignore-missing-info -O ${_args} ${QUBO_ELF_FILES}
  WORKING_DIRECTORY "${QUBO_SHLIBDEPS_DIR}"
  RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _error)
if(NOT _result EQUAL 0 OR NOT _output MATCHES "shlibs:Depends=([^\n]*)")
  message(FATAL_ERROR "dpkg-shlibdeps failed (${_result}):\n${_output}${_error}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
