# Windows: pellio.exe as a GUI program with its icon and version information, installed with every
# DLL and plugin it needs beside it, and an NSIS installer made by CPack.
enable_language(RC)
set(PELLIO_LOGO_ICO "${PROJECT_SOURCE_DIR}/resources/logo.ico")
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/pellio.rc.in ${CMAKE_BINARY_DIR}/packaging/pellio.rc)
target_sources(pellio PRIVATE ${CMAKE_BINARY_DIR}/packaging/pellio.rc)
# No console window of its own; the command-line options attach to the caller's console.
set_target_properties(pellio PROPERTIES WIN32_EXECUTABLE ON)

install(TARGETS pellio RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/resources/ai-logo.png ${PROJECT_SOURCE_DIR}/resources/logo.ico
        DESTINATION resources)

if(CMAKE_CROSSCOMPILING)
  # No windeployqt in a cross build: walk the imports of the program and of its plugins.
  find_program(PELLIO_OBJDUMP NAMES x86_64-w64-mingw32-objdump objdump REQUIRED)
  set(pellio_search_dirs "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" "${PELLIO_WINDOWS_PREFIX}/bin"
                         "${PELLIO_WINDOWS_PREFIX}/lib")
  set(pellio_plugins platforms/qwindows.dll styles/qwindowsvistastyle.dll tls/qschannelbackend.dll
                     tls/qcertonlybackend.dll imageformats/*.dll iconengines/*.dll)
  set(pellio_deploy_script "${CMAKE_BINARY_DIR}/packaging/deploy_pellio.cmake")
  file(GENERATE OUTPUT ${pellio_deploy_script} CONTENT "
set(DEST \"\${CMAKE_INSTALL_PREFIX}\")
set(OBJDUMP \"${PELLIO_OBJDUMP}\")
set(SEARCH_DIRS \"${pellio_search_dirs}\")
set(PLUGIN_DIR \"${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}\")
set(PLUGINS \"${pellio_plugins}\")
include(\"${CMAKE_CURRENT_LIST_DIR}/windows/deploy.cmake\")
")
  install(SCRIPT ${pellio_deploy_script})
  set(PELLIO_LICENSES_DIR "${PELLIO_WINDOWS_PREFIX}/share/licenses")
else()
  # A native build has Qt's own deploy step (windeployqt) and the compiler's run-time libraries.
  set(pellio_deploy_script "${CMAKE_BINARY_DIR}/packaging/deploy_pellio.cmake")
  file(GENERATE OUTPUT ${pellio_deploy_script} CONTENT "
include(\"${QT_DEPLOY_SUPPORT}\")
qt6_deploy_runtime_dependencies(
    EXECUTABLE \"$<TARGET_FILE_NAME:pellio>\"
    BIN_DIR .
    LIB_DIR .
    PLUGINS_DIR .
)
")
  install(SCRIPT ${pellio_deploy_script})
  set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
  include(InstallRequiredSystemLibraries)
  set(PELLIO_LICENSES_DIR "")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/windows/notices.cmake)
install(FILES ${CMAKE_BINARY_DIR}/packaging/THIRD-PARTY-NOTICES.txt DESTINATION .)

# The licence page shows Pellio's own terms (never CPack's placeholder).
string(REGEX REPLACE "(^|\n) " "\\1" PELLIO_LICENSE_PLAIN "${PELLIO_LICENSE_TEXT}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/license.txt.in ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt)
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_BINARY_DIR}/packaging/LICENSE.txt")

set(CPACK_GENERATOR "NSIS")
set(CPACK_PACKAGE_FILE_NAME "Pellio-${PROJECT_VERSION}-win64")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Pellio")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Pellio")
set(CPACK_NSIS_PACKAGE_NAME "Pellio")
set(CPACK_NSIS_DISPLAY_NAME "Pellio")
set(CPACK_NSIS_MUI_ICON "${PELLIO_LOGO_ICO}")
set(CPACK_NSIS_MUI_UNIICON "${PELLIO_LOGO_ICO}")
set(CPACK_NSIS_INSTALLED_ICON_NAME "pellio.exe")
set(CPACK_NSIS_URL_INFO_ABOUT "${PELLIO_MAKER_URL}")
set(CPACK_NSIS_CONTACT "${PELLIO_PACKAGE_CONTACT}")
# A new version removes the old one first; the uninstaller removes what was installed only, so the
# data folder under %LOCALAPPDATA% stays.
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A 64-bit installer (the default stub is 32-bit); an update installs where the installed program
# is, since the update script starts that path again.
set(CPACK_NSIS_DEFINES
    "Target amd64-unicode\nInstallDirRegKey HKLM \"Software\\${CPACK_PACKAGE_VENDOR}\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}\" \"\"")
# A Start menu entry with the program's icon; no "run Pellio" on the last page, since after an
# update the update script starts the program again itself.
set(CPACK_PACKAGE_EXECUTABLES "pellio" "Pellio")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ".")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
