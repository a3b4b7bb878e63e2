# Installing Pellio: what the installed program consists of and the packages CPack makes of it.
# Linux gets a Debian package (debian.cmake), Windows an NSIS installer (windows.cmake); the
# version everywhere is the project's, from project() in the top CMakeLists.txt.

# The name that desktops, the software centre and the icon theme know the program by. It must
# not change once a release went out: menus, pinned launchers and reviews are keyed to it.
set(PELLIO_APP_ID "example.vorna.pellio")
# The date of the release that project() names, for the metadata, the manual and the changelog.
set(PELLIO_RELEASE_DATE "2026-12-15")
set(PELLIO_PACKAGE_CONTACT "VORNA <support@vorna.example>")
set(PELLIO_COPYRIGHT_YEARS "2026")
# The licence as an SPDX expression, and its text for the Debian copyright file (each line
# indented by one space, an empty line written as " .").
set(PELLIO_LICENSE "LicenseRef-proprietary")
set(PELLIO_LICENSE_TEXT " All rights reserved by VORNA. The terms under which Pellio may be used\n and passed on are set by VORNA.")
set(PELLIO_SCREENSHOT_URL "${PELLIO_MAKER_URL}/pellio/screenshots" CACHE STRING
    "Address under which the pictures of packaging/screenshots are published (software centre)")

# Values reach the generators as written (quotes and backslashes in the NSIS lines included).
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME "pellio")
set(CPACK_PACKAGE_VENDOR "VORNA")
set(CPACK_PACKAGE_CONTACT "${PELLIO_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "library of web links and board of sticky notes")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PELLIO_MAKER_URL}")
# Debug information stays in the build tree; the packages carry stripped programs.
set(CPACK_STRIP_FILES ON)
# Folders made while installing are world-readable whatever the umask of the person building.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows.cmake)
elseif(UNIX AND NOT APPLE)
  include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
endif()

include(CPack)
