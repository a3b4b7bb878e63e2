# Fails when a source includes a folder above its own layer:
#   core/foundation < core/net < core/storage < core/notes, core/bookmarks < core/library
#     < core/links < core/sync, core/update
#   core  <  ui/style, ui/images  <  ui/session  <  ui/dialogs  <  ui/links, ui/notes  <  ui/shell
# A folder may include its own files and those of the floors below it; folders on one floor do
# not include each other, and ui/session includes no Qt Widgets header. Scans at test time, so a new
# file is checked as soon as it exists.
#   cmake -DSRC_DIR=<src/pellio> [-DPLANT=<folder/file>|<header>] -P layers.cmake
# PLANT adds one include to the scan as if the file had it, to show that the check catches it.

cmake_minimum_required(VERSION 3.25)

set(core_foundation "core/foundation")
set(core_net "${core_foundation};core/net")
set(core_storage "${core_net};core/storage")
set(core_floor3 "${core_storage}")
set(allowed_core_notes "${core_floor3};core/notes")
set(allowed_core_bookmarks "${core_floor3};core/bookmarks")
set(core_library "${core_floor3};core/notes;core/bookmarks;core/library")
set(core_links "${core_library};core/links")
set(allowed_core_foundation "${core_foundation}")
set(allowed_core_net "${core_net}")
set(allowed_core_storage "${core_storage}")
set(allowed_core_library "${core_library}")
set(allowed_core_links "${core_links}")
set(allowed_core_sync "${core_links};core/sync")
set(allowed_core_update "${core_links};core/update")
set(allowed_ui_style "core;ui/style")
set(allowed_ui_images "core;ui/images")
set(allowed_ui_session "core;ui/style;ui/images;ui/session")
set(allowed_ui_dialogs "core;ui/style;ui/images;ui/session;ui/dialogs")
set(allowed_ui_links "core;ui/style;ui/images;ui/session;ui/dialogs;ui/links")
set(allowed_ui_notes "core;ui/style;ui/images;ui/session;ui/dialogs;ui/notes")
set(allowed_ui_shell "core;ui/style;ui/images;ui/session;ui/dialogs;ui/links;ui/notes;ui/shell")

# The layer of a path below src/pellio: "core/<folder>" or "ui/<folder>".
function(layer_of rel out)
  if(rel MATCHES "^((core|ui)/[^/]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

set(offences "")
function(check_include rel header)
  layer_of("${rel}" from)
  if(from STREQUAL "")
    return()
  endif()
  string(REPLACE "/" "_" key "${from}")
  if(NOT DEFINED allowed_${key})
    set(offences "${offences}\n  ${rel}: layer ${from} is not known to this check" PARENT_SCOPE)
    return()
  endif()
  # Storage's SQL helpers are its own: every other unit reads and writes rows through Database.
  if(header STREQUAL "pellio/core/storage/sql_support.h" AND NOT from STREQUAL "core/storage")
    set(offences "${offences}\n  ${rel}: ${header} (private to core/storage)" PARENT_SCOPE)
    return()
  endif()
  if(header MATCHES "^pellio/(.+)$")
    layer_of("${CMAKE_MATCH_1}" to)
    # The user interface may include any part of core.
    if(to MATCHES "^core/" AND "core" IN_LIST allowed_${key})
      return()
    endif()
    if(NOT to STREQUAL "" AND NOT to IN_LIST allowed_${key})
      set(offences "${offences}\n  ${rel}: ${header}" PARENT_SCOPE)
    endif()
  elseif(from STREQUAL "ui/session" AND header MATCHES "^(QtWidgets/|Q(Widget|Dialog|Label|Layout|BoxLayout|GridLayout|PushButton|AbstractButton|MainWindow|Application|MessageBox)$)")
    set(offences "${offences}\n  ${rel}: ${header} (the session has no widget)" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE sources RELATIVE "${SRC_DIR}" "${SRC_DIR}/*.h" "${SRC_DIR}/*.cpp")
foreach(rel IN LISTS sources)
  file(STRINGS "${SRC_DIR}/${rel}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" header "${line}")
    check_include("${rel}" "${header}")
  endforeach()
endforeach()
if(PLANT)
  string(REPLACE "|" ";" planted "${PLANT}")
  list(GET planted 0 rel)
  list(GET planted 1 header)
  check_include("${rel}" "${header}")
endif()

list(LENGTH sources count)
if(offences)
  message(FATAL_ERROR "Includes that reach above their layer:${offences}")
endif()
message(STATUS "${count} sources, every include within its layer")
