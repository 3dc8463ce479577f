# The time the package's files and the top entry of its changelog carry, so
# that two builds of the same commit give the same package: SOURCE_DATE_EPOCH
# when it is set, else the date of the last commit, else a fixed date (a tree
# without git). Read by cpack and by the install; QUBO_SOURCE_DIR and QUBO_GIT
# (empty without git) say where to look. Sets the environment variable, which
# cpack's archives and string(TIMESTAMP) follow.
function(qubo_use_source_date_epoch)
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT epoch STREQUAL "")
    if(NOT epoch MATCHES "^[0-9]+$")
      message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: ${epoch}")
    endif()
    return()
  endif()
  set(result 1)
  if(QUBO_GIT)
    execute_process(COMMAND "${QUBO_GIT}" -C "${QUBO_SOURCE_DIR}" log -1 --format=%ct
      RESULT_VARIABLE result OUTPUT_VARIABLE epoch ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  if(NOT result EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    set(epoch 1797508800)  # Thu, 17 Dec 2026 12:00:00 +0000: the first release
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endfunction()
