# Install layout and the Debian package. The programs look for their
# companions, replacement texts and help documents in the folder of their own
# executable (links resolved), so what they ship lies in one program folder,
# <prefix>/lib/qubo, and <prefix>/bin holds links to the two programs. The
# simulator is test equipment and is not installed.
include(GNUInstallDirs)

set(QUBO_PROGRAM_DIR "lib/qubo" CACHE STRING "Program folder below the install prefix")
set(QUBO_USB_VID "1209" CACHE STRING "USB vendor id of the family (hex) for the udev rule")
set(QUBO_USB_PID "0001" CACHE STRING "USB product id of the family (hex) for the udev rule")
set(QUBO_PACKAGE_MAINTAINER "Qubo packagers <qubo@example.org>" CACHE STRING
  "Maintainer of the Debian package and signer of its changelog: a name and a mail address")
set(QUBO_PACKAGE_NAME "qubo-setting-utility")

# The installed programs load the two libraries from their own folder. Each
# file is linked with the search path it keeps: were CMake to rewrite it at
# install, the build tree's path would carry padding and a trailing empty
# entry, and an empty entry makes the loader search the current directory.
set(_qubo_lib_dirs "")
foreach(lib NvVexaComm NvUdpSearch)
  if(TARGET ${lib})
    get_target_property(_dir ${lib} BINARY_DIR)
    list(APPEND _qubo_lib_dirs "${_dir}")
  endif()
endforeach()
foreach(target Qubo_ZodozozUvo NvLauncher NvVexaComm NvUdpSearch)
  if(TARGET ${target})
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
    install(TARGETS ${target}
      RUNTIME DESTINATION ${QUBO_PROGRAM_DIR} COMPONENT qubo
      LIBRARY DESTINATION ${QUBO_PROGRAM_DIR} COMPONENT qubo)
  endif()
endforeach()
# The utility finds the libraries in their build folders until it is installed,
# by paths relative to itself: a path naming the build folder would stay in the
# file's string table, so builds in two folders would install different bytes.
if(TARGET Qubo_ZodozozUvo AND _qubo_lib_dirs)
  get_target_property(_app_dir Qubo_ZodozozUvo BINARY_DIR)
  set(_qubo_build_rpath "")
  foreach(dir IN LISTS _qubo_lib_dirs)
    file(RELATIVE_PATH _rel "${_app_dir}" "${dir}")
    list(APPEND _qubo_build_rpath "$ORIGIN/${_rel}")
  endforeach()
  list(JOIN _qubo_build_rpath ":" _qubo_build_rpath)
  set_target_properties(Qubo_ZodozozUvo PROPERTIES INSTALL_RPATH "${_qubo_build_rpath}")
  install(CODE "
    file(RPATH_CHANGE FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QUBO_PROGRAM_DIR}/Qubo_ZodozozUvo\"
         OLD_RPATH \"${_qubo_build_rpath}\" NEW_RPATH \"\$ORIGIN\")
    " COMPONENT qubo)
endif()

if(QUBO_BUILD_GUI)
  foreach(program Qubo_ZodozozUvo NvLauncher)
    # A relative link, so that the tree works wherever it is unpacked.
    install(CODE "
      set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
      file(MAKE_DIRECTORY \"\${_bin}\")
      file(RELATIVE_PATH _to \"\${_bin}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QUBO_PROGRAM_DIR}/${program}\")
      message(STATUS \"Installing link: \${_bin}/${program} -> \${_to}\")
      file(CREATE_LINK \"\${_to}\" \"\${_bin}/${program}\" SYMBOLIC)
      " COMPONENT qubo)
    install(FILES ${CMAKE_SOURCE_DIR}/res/desktop/${program}.desktop
      DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT qubo)
    install(FILES ${CMAKE_SOURCE_DIR}/res/icons/${program}.svg
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT qubo)
  endforeach()
endif()

# The manual pages and the changelog compressed as Debian wants them (no name
# or time stamp in the gzip header, so builds compare equal).
set(_qubo_docs "")
function(qubo_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND gzip -9nc ${source} > ${output}
    DEPENDS ${source} VERBATIM)
  set(_qubo_docs ${_qubo_docs} ${output} PARENT_SCOPE)
endfunction()
set(_qubo_doc_dir ${CMAKE_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${_qubo_doc_dir})
if(QUBO_BUILD_GUI)
  foreach(program Qubo_ZodozozUvo NvLauncher)
    qubo_gzip(${CMAKE_SOURCE_DIR}/res/man/${program}.1 ${_qubo_doc_dir}/${program}.1.gz)
    install(FILES ${_qubo_doc_dir}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT qubo)
  endforeach()
endif()
add_custom_target(qubo_docs ALL DEPENDS ${_qubo_docs})
# The changelog's top entry is dated when it is installed or packaged, from
# SOURCE_DATE_EPOCH (cmake/QuboSourceDate.cmake).
find_package(Git QUIET)
set(_qubo_doc_install_dir ${CMAKE_INSTALL_DATADIR}/doc/${QUBO_PACKAGE_NAME})
install(CODE "
  set(QUBO_SOURCE_DIR [==[${CMAKE_SOURCE_DIR}]==])
  set(QUBO_GIT [==[${GIT_EXECUTABLE}]==])
  set(QUBO_PACKAGE_MAINTAINER [==[${QUBO_PACKAGE_MAINTAINER}]==])
  include([==[${CMAKE_SOURCE_DIR}/cmake/QuboSourceDate.cmake]==])
  qubo_use_source_date_epoch()
  string(TIMESTAMP QUBO_CHANGELOG_DATE \"%a, %d %b %Y %H:%M:%S +0000\" UTC)
  configure_file([==[${CMAKE_SOURCE_DIR}/res/debian/changelog.in]==] [==[${_qubo_doc_dir}/changelog]==] @ONLY)
  execute_process(COMMAND gzip -9nc changelog OUTPUT_FILE changelog.gz
    WORKING_DIRECTORY [==[${_qubo_doc_dir}]==] RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR \"gzip of the changelog failed\")
  endif()
  file(INSTALL [==[${_qubo_doc_dir}/changelog.gz]==]
    DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${_qubo_doc_install_dir}\")
  " COMPONENT qubo)
install(FILES ${CMAKE_SOURCE_DIR}/res/debian/copyright DESTINATION ${_qubo_doc_install_dir} COMPONENT qubo)
install(FILES ${CMAKE_SOURCE_DIR}/res/debian/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${QUBO_PACKAGE_NAME} COMPONENT qubo)

# The logged-in user may open the family's serial devices, and the modem
# manager must not probe them (its probing would answer for the device).
configure_file(${CMAKE_SOURCE_DIR}/res/udev/70-qubo.rules.in ${CMAKE_BINARY_DIR}/70-qubo.rules @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/70-qubo.rules DESTINATION lib/udev/rules.d COMPONENT qubo)

set(CPACK_PACKAGE_NAME ${QUBO_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "NORVANE CORPORATION")
set(CPACK_PACKAGE_CONTACT "${QUBO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Setting utility and launcher for the Qubo data loggers")
set(CPACK_PACKAGE_DESCRIPTION "\
Qubo_ZodozozUvo reads and changes the settings of the Qubo family of
two-channel network data loggers, over USB or the local network.
NvLauncher opens the family's programs and guides.

The package holds the two programs with their libraries in /usr/lib/qubo,
their desktop entries, and a udev rule that gives the user at the seat
access to the family's USB serial devices.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_COMPONENTS_ALL qubo)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The licence (res/debian/copyright) is proprietary: the non-free archive's section.
set(CPACK_DEBIAN_PACKAGE_SECTION "non-free/utils")
# Every caption is Japanese: without a font that holds it the window shows boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-noto-cjk | fonts-ipafont-gothic")
# CPack's own dependency scan would also give the package maintainer scripts
# that run ldconfig, for libraries that lie below /usr/lib, though ours are
# private to the program folder. The dependencies are found with
# dpkg-shlibdeps instead, on the built files, when the package is made.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(_qubo_elf_files "")
foreach(target Qubo_ZodozozUvo NvLauncher NvVexaComm NvUdpSearch)
  if(TARGET ${target})
    list(APPEND _qubo_elf_files "$<TARGET_FILE:${target}>")
  endif()
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/QuboCPackProject.cmake
  CONTENT "set(QUBO_ELF_FILES \"${_qubo_elf_files}\")
set(QUBO_PRIVATE_LIB_DIRS \"${_qubo_lib_dirs}\")
set(QUBO_SHLIBDEPS_DIR \"${CMAKE_BINARY_DIR}/shlibdeps\")
set(QUBO_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")
set(QUBO_GIT \"${GIT_EXECUTABLE}\")
include(\"${CMAKE_SOURCE_DIR}/cmake/QuboSourceDate.cmake\")
qubo_use_source_date_epoch()
include(\"${CMAKE_SOURCE_DIR}/cmake/QuboPackageDepends.cmake\")
")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/QuboCPackProject.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/QuboPackageSize.cmake)
include(CPack)
