# The Windows installer (NSIS): pellio.exe with the Qt libraries and plugins beside it and the logo
# in a "resources" folder beside it (where resource_path looks first). Untried here: it is built
# on Windows only, as README.md explains.
install(TARGETS pellio RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/resources/ai-logo.png ${PROJECT_SOURCE_DIR}/resources/logo.ico
        DESTINATION resources)

# Qt's own deploy step (windeployqt) copies the Qt libraries and plugins the program needs into
# the installed folder, at install time, next to pellio.exe (Qt's default would be a bin folder).
set(pellio_deploy_script "${CMAKE_BINARY_DIR}/packaging/deploy_pellio.cmake")
file(GENERATE OUTPUT ${pellio_deploy_script} CONTENT "
include(\"${QT_DEPLOY_SUPPORT}\")
qt6_deploy_runtime_dependencies(
    EXECUTABLE \"$<TARGET_FILE_NAME:pellio>\"
    BIN_DIR .
    LIB_DIR .
    PLUGINS_DIR plugins
    GENERATE_QT_CONF
)
")
install(SCRIPT ${pellio_deploy_script})
# The compiler's run-time libraries (MSVC), beside the program as well.
set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
include(InstallRequiredSystemLibraries)

set(CPACK_GENERATOR "NSIS")
# PellioSetup-1.0.4.exe: an ".exe" that the update client downloads and starts as it is (it runs
# msiexec only for ".msi"), named like its default download "PellioSetup.exe".
set(CPACK_PACKAGE_FILE_NAME "PellioSetup-${PROJECT_VERSION}")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Pellio")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Pellio")
set(CPACK_NSIS_PACKAGE_NAME "Pellio")
set(CPACK_NSIS_DISPLAY_NAME "Pellio")
set(CPACK_NSIS_MUI_ICON "${PROJECT_SOURCE_DIR}/resources/logo.ico")
set(CPACK_NSIS_MUI_UNIICON "${PROJECT_SOURCE_DIR}/resources/logo.ico")
set(CPACK_NSIS_INSTALLED_ICON_NAME "pellio.exe")
set(CPACK_NSIS_URL_INFO_ABOUT "${PELLIO_MAKER_URL}")
set(CPACK_NSIS_CONTACT "${PELLIO_PACKAGE_CONTACT}")
# A new version offers to remove the old one first; the uninstaller removes what was installed
# only, so the data folder under %LOCALAPPDATA% stays.
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# An update installs where the installed program is: the update script starts that path again.
set(CPACK_NSIS_DEFINES
    "InstallDirRegKey HKLM \"Software\\${CPACK_PACKAGE_VENDOR}\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}\" \"\"")
# A Start menu entry; no "run Pellio" on the last page, since after an update the update script
# starts the program again itself.
set(CPACK_PACKAGE_EXECUTABLES "pellio" "Pellio")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ".")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
