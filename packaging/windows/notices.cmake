# THIRD-PARTY-NOTICES.txt: what the installer ships besides Pellio itself, under which licence,
# followed by the full copyright and licence texts. The cross build's libraries come from Debian's
# source packages, whose copyright files (kept in the prefix's share/licenses) carry those texts.
set(pellio_notice_parts
    "qt6-base|Qt 6 (Qt Core, Gui, Widgets, Network)|LGPL-3.0-only"
    "qt6-imageformats|Qt Image Formats|LGPL-3.0-only"
    "qt6-svg|Qt SVG|LGPL-3.0-only"
    "libwebp|libwebp (inside Qt Image Formats)|BSD-3-Clause"
    "icu|ICU|Unicode-3.0"
    "sqlite3|SQLite|public domain"
    "sqlitecpp|SQLiteCpp|MIT"
    "nlohmann-json3|JSON for Modern C++ (nlohmann/json)|MIT"
    "gumbo|gumbo HTML5 parser|Apache-2.0"
    "zlib|zlib|Zlib"
    "libsodium|libsodium|ISC"
    "gcc-runtime|GCC run-time libraries (libgcc, libstdc++)|GPL-3.0-or-later WITH GCC-exception-3.1"
    "mingw-w64|MinGW-w64 run-time (winpthreads)|MIT and ZPL-2.1")

set(pellio_notices "Third-party components shipped with Pellio ${PROJECT_VERSION}\n\n")
set(pellio_notice_texts "")
foreach(part IN LISTS pellio_notice_parts)
  string(REPLACE "|" ";" fields "${part}")
  list(GET fields 0 key)
  list(GET fields 1 title)
  list(GET fields 2 licence)
  set(text_file "${PELLIO_LICENSES_DIR}/${key}.copyright")
  if(PELLIO_LICENSES_DIR AND NOT EXISTS "${text_file}")
    continue()  # not built into this prefix, so not shipped
  endif()
  string(APPEND pellio_notices "  ${title}: ${licence}\n")
  if(EXISTS "${text_file}")
    file(READ "${text_file}" text)
    string(APPEND pellio_notice_texts
           "\n==============================================================================\n"
           "${title}\n"
           "==============================================================================\n\n"
           "${text}\n")
  endif()
endforeach()
file(WRITE "${CMAKE_BINARY_DIR}/packaging/THIRD-PARTY-NOTICES.txt" "${pellio_notices}${pellio_notice_texts}")
