# The Debian package: the program in /usr/bin, its logo in /usr/share/pellio (where resource_path
# looks, ../share/pellio from the program), and what menus, the software centre and man read.
set(pellio_pkg_dir "${CMAKE_BINARY_DIR}/packaging")

install(TARGETS pellio RUNTIME DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/resources/ai-logo.png ${PROJECT_SOURCE_DIR}/resources/logo.ico
        DESTINATION share/pellio)

# Icons of the theme every desktop falls back to, made from the logo by a tool of the tree.
set(pellio_icon_sizes 16 32 48 64 128 256)
add_executable(pellio_logo_sizes ${CMAKE_CURRENT_LIST_DIR}/logo_sizes.cpp)
target_link_libraries(pellio_logo_sizes PRIVATE Qt6::Gui)
set_target_properties(pellio_logo_sizes PROPERTIES AUTOMOC OFF)
set(pellio_icons "")
foreach(size IN LISTS pellio_icon_sizes)
  list(APPEND pellio_icons "${pellio_pkg_dir}/hicolor/${size}x${size}/apps/${PELLIO_APP_ID}.png")
endforeach()
add_custom_command(
  OUTPUT ${pellio_icons}
  COMMAND pellio_logo_sizes ${PROJECT_SOURCE_DIR}/resources/ai-logo.png
          ${pellio_pkg_dir}/hicolor ${PELLIO_APP_ID} ${pellio_icon_sizes}
  DEPENDS pellio_logo_sizes ${PROJECT_SOURCE_DIR}/resources/ai-logo.png
  COMMENT "Making the hicolor icons from the logo")
install(DIRECTORY ${pellio_pkg_dir}/hicolor DESTINATION share/icons)

# Text files with the version and the names filled in.
execute_process(COMMAND date -u -R -d "${PELLIO_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE PELLIO_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
foreach(template IN ITEMS pellio.desktop pellio.metainfo.xml pellio.1 copyright changelog)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${template}.in ${pellio_pkg_dir}/${template} @ONLY)
endforeach()
install(FILES ${pellio_pkg_dir}/pellio.desktop DESTINATION share/applications
        RENAME ${PELLIO_APP_ID}.desktop)
install(FILES ${pellio_pkg_dir}/pellio.metainfo.xml DESTINATION share/metainfo
        RENAME ${PELLIO_APP_ID}.metainfo.xml)
install(FILES ${pellio_pkg_dir}/copyright DESTINATION share/doc/pellio)

# Debian keeps manual pages and changelogs compressed, without a time stamp in the gzip header.
# The changelog of a native package (a version without a Debian revision) is changelog.gz.
set(pellio_gzipped "")
foreach(name IN ITEMS pellio.1 changelog)
  add_custom_command(OUTPUT ${pellio_pkg_dir}/${name}.gz
                     COMMAND gzip -9 -n -k -f ${pellio_pkg_dir}/${name}
                     DEPENDS ${pellio_pkg_dir}/${name} VERBATIM)
  list(APPEND pellio_gzipped ${pellio_pkg_dir}/${name}.gz)
endforeach()
install(FILES ${pellio_pkg_dir}/pellio.1.gz DESTINATION share/man/man1)
install(FILES ${pellio_pkg_dir}/changelog.gz DESTINATION share/doc/pellio)

add_custom_target(pellio_package_files ALL DEPENDS ${pellio_icons} ${pellio_gzipped})

set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_PACKAGE_SECTION "web")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The long description, in lines of at most 79 characters as Debian wants them.
set(CPACK_PACKAGE_DESCRIPTION
    "Pellio keeps a personal library of web links and a cork board of sticky\n\
notes. Links have a title, an address, a category and a picture and are\n\
shown as a grid of icons or as a list; notes are coloured, dragged, pinned\n\
and edited on the board. It imports the bookmarks of web browsers and\n\
exports them as a bookmark HTML file. The interface is in English or\n\
Arabic, dark or light.")
# Libraries from the program itself; what it loads by name is added by hand: the font it pins and
# the emoji font that draws the link and pin marks of every tile and note (without it they are empty
# boxes), and the image plugins it uses when they are there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
