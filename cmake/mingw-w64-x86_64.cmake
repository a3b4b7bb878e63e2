# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 GCC.
# PELLIO_WINDOWS_PREFIX (cache or environment) is the folder the Windows libraries were built into.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread variant: std::thread and std::mutex (which Qt needs) are missing in the win32 one,
# and Debian's alternatives point the plain names at win32.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-ar CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-ranlib CACHE FILEPATH "")

if(NOT PELLIO_WINDOWS_PREFIX AND DEFINED ENV{PELLIO_WINDOWS_PREFIX})
  set(PELLIO_WINDOWS_PREFIX "$ENV{PELLIO_WINDOWS_PREFIX}")
endif()
if(NOT PELLIO_WINDOWS_PREFIX)
  # This file is kept inside the prefix it serves (share/pellio), so it can find it by itself.
  get_filename_component(PELLIO_WINDOWS_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
endif()
set(PELLIO_WINDOWS_PREFIX "${PELLIO_WINDOWS_PREFIX}" CACHE PATH "Windows libraries for the cross build")
# try_compile projects see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PELLIO_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH "${PELLIO_WINDOWS_PREFIX}" /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the prefix's .pc files only, never the build machine's.
set(PKG_CONFIG_EXECUTABLE pkg-config CACHE FILEPATH "")
set(ENV{PKG_CONFIG_LIBDIR} "${PELLIO_WINDOWS_PREFIX}/lib/pkgconfig:${PELLIO_WINDOWS_PREFIX}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
