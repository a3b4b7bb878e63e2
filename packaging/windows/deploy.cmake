# Copies into DEST what DEST/pellio.exe needs to run on Windows: the DLLs it imports, found by
# walking the imports of every file copied (Windows names are case-insensitive, so the lookup is
# too), and the Qt plugins that are loaded at run time rather than imported.
#   DEST         the installed folder
#   OBJDUMP      an objdump that reads PE files
#   SEARCH_DIRS  folders holding the DLLs that may be shipped
#   PLUGIN_DIR   Qt's plugin folder
#   PLUGINS      plugin globs relative to PLUGIN_DIR (platforms/qwindows.dll, imageformats/*.dll, ...)
cmake_minimum_required(VERSION 3.25)

foreach(dir IN LISTS SEARCH_DIRS)
  file(GLOB dlls LIST_DIRECTORIES false "${dir}/*.dll" "${dir}/*.DLL")
  foreach(dll IN LISTS dlls)
    get_filename_component(name "${dll}" NAME)
    string(TOLOWER "${name}" key)
    if(NOT DEFINED "_dll_${key}")
      set("_dll_${key}" "${dll}")
    endif()
  endforeach()
endforeach()

set(queue "${DEST}/pellio.exe")
foreach(pattern IN LISTS PLUGINS)
  file(GLOB found LIST_DIRECTORIES false "${PLUGIN_DIR}/${pattern}")
  foreach(plugin IN LISTS found)
    file(RELATIVE_PATH rel "${PLUGIN_DIR}" "${plugin}")
    get_filename_component(sub "${rel}" DIRECTORY)
    file(COPY "${plugin}" DESTINATION "${DEST}/${sub}")
    list(APPEND queue "${DEST}/${rel}")
  endforeach()
endforeach()

set(shipped "")
while(queue)
  list(POP_FRONT queue file)
  execute_process(COMMAND "${OBJDUMP}" -p "${file}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Cannot read the imports of ${file}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
  foreach(line IN LISTS imports)
    string(REGEX REPLACE "^DLL Name: *" "" name "${line}")
    string(STRIP "${name}" name)
    string(TOLOWER "${name}" key)
    # Windows' own DLLs are in no search folder and stay behind.
    if(DEFINED "_dll_${key}" AND NOT key IN_LIST shipped)
      list(APPEND shipped "${key}")
      file(COPY "${_dll_${key}}" DESTINATION "${DEST}")
      get_filename_component(copied "${_dll_${key}}" NAME)
      list(APPEND queue "${DEST}/${copied}")
    endif()
  endforeach()
endwhile()
list(LENGTH shipped count)
message(STATUS "Deployed ${count} DLLs beside pellio.exe")
