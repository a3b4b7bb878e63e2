# How each Windows library is built (sourced by toolchain.sh; PREFIX, WORK, JOBS, TOOLCHAIN set).
# Every step logs to its own file; toolchain.sh runs them in order and skips the finished ones.

HOST=x86_64-w64-mingw32
CC_W="$HOST-gcc-posix"
CXX_W="$HOST-g++-posix"

cmake_project() {
  local name="$1" src="$2"
  shift 2
  cmake -S "$src" -B "$WORK/b/$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DPELLIO_WINDOWS_PREFIX="$PREFIX" -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DCMAKE_BUILD_TYPE=Release "$@"
  cmake --build "$WORK/b/$name" -j "$JOBS"
  cmake --install "$WORK/b/$name"
}

write_pc() {
  local name="$1" version="$2" libs="$3" extra="${4:-}"
  mkdir -p "$PREFIX/lib/pkgconfig"
  cat >"$PREFIX/lib/pkgconfig/$name.pc" <<EOF
prefix=$PREFIX
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: $name
Description: $name for Windows
Version: $version
$extra
Libs: -L\${libdir} $libs
Cflags: -I\${includedir}
EOF
}

build_zlib() {
  local src obj f
  src="$(fetch_source zlib)"
  apply_debian_patches "$src" 'CVE'
  obj="$WORK/b/zlib"
  mkdir -p "$obj" "$PREFIX/bin" "$PREFIX/lib" "$PREFIX/include"
  # The dfsg tarball has no win32 makefile: the library is its fifteen C files.
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
    inftrees trees uncompr zutil; do
    "$CC_W" -O2 -c "$src/$f.c" -o "$obj/$f.o"
  done
  "$CC_W" -shared -o "$PREFIX/bin/zlib1.dll" "$obj"/*.o -Wl,--out-implib,"$PREFIX/lib/libz.dll.a"
  cp "$src/zlib.h" "$src/zconf.h" "$PREFIX/include/"
  write_pc zlib 1.2.13 -lz
}

build_sqlite3() {
  local src host
  src="$(fetch_source sqlite3)"
  apply_debian_patches "$src" 'CVE'
  host="$WORK/b/sqlite3-host"
  mkdir -p "$host"
  (cd "$host" && "$src/configure" && make sqlite3.c)
  # The options of Debian's own build that matter to an application.
  "$CC_W" -O2 -shared -o "$PREFIX/bin/libsqlite3-0.dll" "$host/sqlite3.c" -I"$host" \
    -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS3_PARENTHESIS \
    -DSQLITE_ENABLE_FTS4 -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_RTREE \
    -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_MATH_FUNCTIONS -DSQLITE_ENABLE_DBSTAT_VTAB \
    -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_SECURE_DELETE -DSQLITE_MAX_VARIABLE_NUMBER=250000 \
    -Wl,--out-implib,"$PREFIX/lib/libsqlite3.dll.a"
  cp "$host/sqlite3.h" "$src/src/sqlite3ext.h" "$PREFIX/include/"
  write_pc sqlite3 3.40.1 -lsqlite3
}

build_sqlitecpp() {
  cmake_project sqlitecpp "$(fetch_source sqlitecpp)" -DSQLITECPP_INTERNAL_SQLITE=OFF \
    -DSQLITECPP_RUN_CPPLINT=OFF -DSQLITECPP_RUN_CPPCHECK=OFF -DSQLITECPP_BUILD_TESTS=OFF \
    -DSQLITECPP_BUILD_EXAMPLES=OFF -DSQLITECPP_USE_STACK_PROTECTION=OFF
}

build_googletest() {
  cmake_project googletest "$(fetch_source googletest)" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

build_nlohmann_json() {
  cmake_project nlohmann_json "$(fetch_source nlohmann-json3)" -DJSON_BuildTests=OFF \
    -DJSON_Install=ON
}

# Header-only with the cross OpenSSL: the HTTPS test servers.
build_cpp_httplib() {
  local src
  src="$(fetch_source cpp-httplib)"
  mkdir -p "$PREFIX/include"
  cp "$src/httplib.h" "$PREFIX/include/"
  write_pc cpp-httplib 0.11.4 "-lws2_32 -lcrypt32" "Requires: openssl"
  sed -i 's|^Cflags: .*|& -DCPPHTTPLIB_OPENSSL_SUPPORT|' "$PREFIX/lib/pkgconfig/cpp-httplib.pc"
}

# gumbo as bundled in litehtml's source (its own source package is not served).
build_gumbo() {
  local src dir obj f
  src="$(fetch_source litehtml)"
  dir="$src/src/gumbo"
  obj="$WORK/b/gumbo"
  mkdir -p "$obj" "$PREFIX/lib" "$PREFIX/include"
  for f in "$dir"/*.c; do
    "$CC_W" -O2 -std=gnu99 -I"$dir/include" -I"$dir/include/gumbo" -c "$f" \
      -o "$obj/$(basename "$f" .c).o"
  done
  "$HOST-ar" rcs "$PREFIX/lib/libgumbo.a" "$obj"/*.o
  cp -r "$dir/include/." "$PREFIX/include/"
  write_pc gumbo 0.10.1 -lgumbo
  {
    cat "$src"/LICENSE* 2>/dev/null || true
    find "$src/src/gumbo" \( -iname 'COPYING*' -o -iname 'LICENSE*' \) -exec cat {} +
  } >"$PREFIX/share/licenses/gumbo.copyright"
}

build_libsodium() {
  local src
  src="$(fetch_source libsodium)"
  apply_debian_patches "$src" '.'
  # Debian's tarball has no configure script: Debian's build makes it, as here.
  (cd "$src" && autoreconf -fi)
  mkdir -p "$WORK/b/libsodium"
  (cd "$WORK/b/libsodium" && CC="$CC_W" "$src/configure" --host="$HOST" --prefix="$PREFIX" \
    --disable-static && make -j "$JOBS" && make install)
}

build_icu() {
  local src
  src="$(fetch_source icu)"
  apply_debian_patches "$src" 'CVE'
  mkdir -p "$WORK/b/icu-host" "$WORK/b/icu"
  (cd "$WORK/b/icu-host" && "$src/source/configure" --disable-tests --disable-samples \
    --disable-extras && make -j "$JOBS")
  (cd "$WORK/b/icu" && CC="$CC_W" CXX="$CXX_W" "$src/source/configure" --host="$HOST" \
    --with-cross-build="$WORK/b/icu-host" --with-data-packaging=library --prefix="$PREFIX" \
    --disable-tests --disable-samples --disable-extras && make -j "$JOBS" && make install)
}

# Only the HTTPS test servers use it: Qt itself speaks TLS through schannel.
build_openssl() {
  local src
  src="$(fetch_source openssl)"
  (cd "$src" && ./Configure mingw64 --cross-compile-prefix="$HOST-" --prefix="$PREFIX" \
    --libdir=lib no-tests shared && make -j "$JOBS" build_sw && make install_sw)
}

build_qtbase() {
  local src
  src="$(fetch_source qt6-base)"
  # Debian's security fixes; its other patches are about Debian's own build.
  apply_debian_patches "$src" 'CVE'
  # Host tools (moc, rcc, uic) are Debian's own Qt of the same version. ICU (built before) gives
  # QStringDecoder the legacy charsets web pages still declare.
  cmake_project qtbase "$src" -DBUILD_SHARED_LIBS=ON \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_pkg_config=OFF -DFEATURE_sql=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no \
    -DFEATURE_vulkan=OFF -DFEATURE_dbus=OFF -DFEATURE_icu=ON -DFEATURE_zstd=OFF \
    -DFEATURE_glib=OFF -DFEATURE_openssl=OFF -DFEATURE_schannel=ON -DFEATURE_testlib=ON \
    -DFEATURE_tabletevent=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF \
    -DFEATURE_system_jpeg=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_doubleconversion=OFF \
    -DFEATURE_system_libb2=OFF -DFEATURE_system_textmarkdownreader=OFF
}

build_qtimageformats() {
  local src webp p
  src="$(fetch_source qt6-imageformats)"
  webp="$(fetch_source libwebp)"
  # The bundled libwebp predates the fix of CVE-2023-4863: Debian's libwebp patches for it.
  for p in CVE-2023-4863 EncodeAlphaInternal-clear-result-bw-on-error; do
    if [ ! -e "$src/.pc-webp-$p" ]; then
      patch -d "$src/src/3rdparty/libwebp" -p1 --forward <"$webp/debian/patches/$p.patch"
      touch "$src/.pc-webp-$p"
    fi
  done
  cmake -S "$src" -B "$WORK/b/qtimageformats" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PREFIX/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DFEATURE_system_webp=OFF -DFEATURE_tiff=OFF -DFEATURE_jasper=OFF -DFEATURE_mng=OFF
  cmake --build "$WORK/b/qtimageformats" -j "$JOBS"
  cmake --install "$WORK/b/qtimageformats"
}

# qt6-svg's tarball is not always served: without it the program has no SVG plugin.
build_qtsvg() {
  local src
  if ! src="$(fetch_source qt6-svg)"; then
    echo "qt6-svg: not served, built without the SVG plugins" | tee -a "$PREFIX/share/pellio/versions.txt" >&2
    return 0
  fi
  cmake -S "$src" -B "$WORK/b/qtsvg" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PREFIX/lib/cmake/Qt6/qt.toolchain.cmake"
  cmake --build "$WORK/b/qtsvg" -j "$JOBS"
  cmake --install "$WORK/b/qtsvg"
}

# The MinGW run-time libraries every program built here needs, stripped.
build_runtime() {
  local f
  for f in /usr/lib/gcc/$HOST/*-posix/libgcc_s_seh-1.dll /usr/lib/gcc/$HOST/*-posix/libstdc++-6.dll \
    /usr/$HOST/lib/libwinpthread-1.dll; do
    cp "$f" "$PREFIX/bin/"
    "$HOST-strip" --strip-unneeded "$PREFIX/bin/$(basename "$f")"
  done
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$PREFIX/share/licenses/gcc-runtime.copyright"
  cp /usr/share/doc/mingw-w64-common/copyright "$PREFIX/share/licenses/mingw-w64.copyright"
}
