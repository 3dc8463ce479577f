# qubo_test(NAME <target> SOURCES <files...> LIBS <libs...> [LABELS <labels...>])
# One GoogleTest executable; every test case becomes a ctest test.
function(qubo_test)
  cmake_parse_arguments(QT "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${QT_NAME} ${QT_SOURCES})
  target_link_libraries(${QT_NAME} PRIVATE ${QT_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${QT_NAME}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${QT_LABELS}" ENVIRONMENT "QUBO_DEVSIM_BIN=${CMAKE_BINARY_DIR}/devsim/qubo-devsim"
    DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
endfunction()

# qubo_embed_files(<out.cpp> <name> <files...>)
# The files, one after the other, as the byte array <name>Data of <name>Size bytes.
function(qubo_embed_files OUT NAME)
  set(_inputs ${ARGN})
  add_custom_command(OUTPUT ${OUT}
    COMMAND ${CMAKE_COMMAND} -DOUT=${OUT} -DNAME=${NAME} "-DINPUTS=${_inputs}" -P ${CMAKE_SOURCE_DIR}/cmake/EmbedFiles.cmake
    DEPENDS ${_inputs} ${CMAKE_SOURCE_DIR}/cmake/EmbedFiles.cmake
    COMMENT "Embedding ${NAME}" VERBATIM)
endfunction()

# Turns res/strings/*.txt into one C++ table compiled into the program.
function(qubo_string_table OUT)
  file(GLOB _inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/res/strings/*.txt)
  list(SORT _inputs)
  qubo_embed_files(${OUT} kQuboStringTable ${_inputs})
endfunction()

# qubo_include_root(<target> <PUBLIC|PRIVATE|INTERFACE> <prefix> <dir>)
# The target's headers are included as "<prefix>/<file>" from an include root
# of its own that holds only a link <prefix> -> <dir>. Nothing else of the tree
# is on the path, so an include of a module that is not a declared dependency
# does not compile.
function(qubo_include_root target scope prefix dir)
  set(_root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(_parent ${_root}/${prefix} DIRECTORY)
  file(MAKE_DIRECTORY ${_parent})
  file(CREATE_LINK ${dir} ${_root}/${prefix} SYMBOLIC)
  target_include_directories(${target} ${scope} ${_root})
endfunction()
