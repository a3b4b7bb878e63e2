# Fails when a source of pellio_core includes a header of Qt Gui or Qt Widgets: the library must
# build and run without them. Scans at test time, so a new file is checked as soon as it exists.
#   cmake -DCORE_DIR=<src/pellio/core> "-DGUI_HEADER_DIRS=<QtGui dir>;<QtWidgets dir>" -P no_gui_includes.cmake

cmake_minimum_required(VERSION 3.25)

# Every header name the two modules ship ("QImage", "qimage.h", ...), plus the modules themselves.
set(gui_headers QtGui QtWidgets)
foreach(dir IN LISTS GUI_HEADER_DIRS)
  file(GLOB names RELATIVE "${dir}" "${dir}/*")
  list(APPEND gui_headers ${names})
endforeach()
if(gui_headers STREQUAL "QtGui;QtWidgets")
  message(FATAL_ERROR "No Qt Gui or Widgets headers found in '${GUI_HEADER_DIRS}'")
endif()

file(GLOB_RECURSE sources "${CORE_DIR}/*.h" "${CORE_DIR}/*.cpp")
set(offences "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" header "${line}")
    string(REGEX REPLACE "^(QtGui|QtWidgets)/" "" name "${header}")
    if(NOT name STREQUAL header OR name IN_LIST gui_headers)
      file(RELATIVE_PATH rel "${CORE_DIR}" "${source}")
      string(APPEND offences "\n  ${rel}: ${header}")
    endif()
  endforeach()
endforeach()

list(LENGTH sources count)
if(offences)
  message(FATAL_ERROR "pellio_core includes Qt Gui or Widgets headers:${offences}")
endif()
message(STATUS "${count} core sources, none includes a Qt Gui or Widgets header")
