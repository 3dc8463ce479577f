# The optimised configurations, and so the package, are built as Debian builds
# its own packages with every hardening feature on: stack protector, fortified
# libc calls, relocations read-only and bound at start, position-independent
# programs. dpkg-buildflags gives the flags where it exists (without its -g
# and -O2: the build type picks those); elsewhere the same flags are set here.
# Fortify needs optimisation: only the optimised build types
# (QUBO_HARDENED_CONFIGS) get the flags.
find_program(QUBO_DPKG_BUILDFLAGS dpkg-buildflags)
mark_as_advanced(QUBO_DPKG_BUILDFLAGS)
set(_flags_CPPFLAGS -Wdate-time -D_FORTIFY_SOURCE=2)
set(_flags_CFLAGS -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -fstack-protector-strong -Wformat -Werror=format-security)
set(_flags_CXXFLAGS ${_flags_CFLAGS})
set(_flags_LDFLAGS -Wl,-z,relro -Wl,-z,now)
if(QUBO_DPKG_BUILDFLAGS)
  foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
    # Run in the source folder: its path is mapped to "." in what is compiled.
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all "DEB_${kind}_MAINT_STRIP=-g -O2"
        ${QUBO_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _err OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT _result EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed (${_result}): ${_err}")
    endif()
    separate_arguments(_flags_${kind} UNIX_COMMAND "${_out}")
  endforeach()
  message(STATUS "Hardening flags from dpkg-buildflags")
else()
  message(STATUS "Hardening flags of cmake/QuboHardening.cmake (no dpkg-buildflags)")
endif()

foreach(flag IN LISTS _flags_CPPFLAGS)
  add_compile_options("$<$<CONFIG:${QUBO_HARDENED_CONFIGS}>:${flag}>")
endforeach()
foreach(lang C CXX)
  foreach(flag IN LISTS _flags_${lang}FLAGS)
    add_compile_options("$<$<AND:$<CONFIG:${QUBO_HARDENED_CONFIGS}>,$<COMPILE_LANGUAGE:${lang}>>:${flag}>")
  endforeach()
endforeach()
foreach(flag IN LISTS _flags_LDFLAGS)
  add_link_options("$<$<CONFIG:${QUBO_HARDENED_CONFIGS}>:${flag}>")
endforeach()

# Programs linked as position-independent executables, as their objects are
# compiled (CMAKE_POSITION_INDEPENDENT_CODE).
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
