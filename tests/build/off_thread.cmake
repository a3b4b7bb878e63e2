# Fails when a source outside the off-thread helper (core/foundation/background.*) starts a thread
# of its own: std::thread, std::jthread, std::async, QThread, QThreadPool or QtConcurrent. Every
# background job goes through the helper, which delivers results only to living objects and is
# waited for by its owner.
#   cmake -DSRC_DIR=<src/pellio> [-DPLANT=<folder/file>|<line>] -P off_thread.cmake
# PLANT adds one line to the scan as if the file had it, to show that the check catches it.

cmake_minimum_required(VERSION 3.25)

set(pattern "std::(thread|jthread|async)|QThread|QtConcurrent")
set(offences "")
function(check_line rel line)
  if(rel MATCHES "^core/foundation/background\\.(h|cpp)$")
    return()
  endif()
  # A comment may name them.
  string(REGEX REPLACE "//.*$" "" code "${line}")
  if(code MATCHES "${pattern}")
    string(STRIP "${line}" shown)
    set(offences "${offences}\n  ${rel}: ${shown}" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE sources RELATIVE "${SRC_DIR}" "${SRC_DIR}/*.h" "${SRC_DIR}/*.cpp")
foreach(rel IN LISTS sources)
  file(STRINGS "${SRC_DIR}/${rel}" lines REGEX "${pattern}")
  foreach(line IN LISTS lines)
    check_line("${rel}" "${line}")
  endforeach()
endforeach()
if(PLANT)
  string(FIND "${PLANT}" "|" bar)
  string(SUBSTRING "${PLANT}" 0 ${bar} rel)
  math(EXPR rest "${bar} + 1")
  string(SUBSTRING "${PLANT}" ${rest} -1 line)
  check_line("${rel}" "${line}")
endif()

list(LENGTH sources count)
if(offences)
  message(FATAL_ERROR "Threads started outside the off-thread helper:${offences}")
endif()
message(STATUS "${count} sources, every background job through the helper")
