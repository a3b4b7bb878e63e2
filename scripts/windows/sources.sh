# Debian source packages through a private apt configuration (sourced by toolchain.sh).
# It adds deb-src for the mirrors the machine's apt already uses, read from its sources files;
# its lists and caches live under $cache/apt, so the system's apt state stays as it is.

SOURCE_PACKAGES=(qt6-base qt6-imageformats libwebp sqlite3 sqlitecpp icu zlib googletest
  nlohmann-json3 openssl cpp-httplib litehtml libsodium)

apt_dir="$cache/apt"

# "URI suite..." for each deb entry of the machine's own sources (one-line and deb822 formats).
machine_mirrors() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                       print $i, $(i+1) }' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
         { types = ""; uris = ""; suites = ""; enabled = 1
           for (i = 1; i <= NF; i++) {
             if ($i ~ /^Types:/) types = $i
             if ($i ~ /^URIs:/) { uris = $i; sub(/^URIs:[ \t]*/, "", uris) }
             if ($i ~ /^Suites:/) { suites = $i; sub(/^Suites:[ \t]*/, "", suites) }
             if ($i ~ /^Enabled:[ \t]*no/) enabled = 0
           }
           if (enabled && types ~ /[ \t]deb([ \t]|$)/ && uris != "") print uris, suites }' "$f"
  done
}

apt_private() {
  local tool=apt-get
  if [ "$1" = showsrc ]; then tool=apt-cache; fi
  "$tool" -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/nonexistent \
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" \
    -o Dir::State::Status=/var/lib/dpkg/status -o Debug::NoLocking=1 -o APT::Sandbox::User=root "$@"
}

apt_private_update() {
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  local list="" uri suites suite
  while read -r uri suites; do
    # Debian's own archives only: other vendors' repositories carry no source packages we use.
    case "$uri" in *debian*) ;; *) continue ;; esac
    for suite in $suites; do
      list+="deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $suite main"$'\n'
    done
  done < <(machine_mirrors | sort -u)
  if [ -z "$list" ]; then
    echo "no Debian mirror found in /etc/apt/sources*" >&2
    return 1
  fi
  printf '%s' "$list" >"$apt_dir/sources.list"
  # Once a day is enough; the versions found make the cache key.
  if [ -z "$(find "$apt_dir/lists" -maxdepth 1 -name '*Sources*' -mmin -1440 2>/dev/null)" ]; then
    say "reading the source package lists"
    apt_private update -qq >&2
  fi
}

# Every version the lists offer, newest first (a mirror may not serve the newest one's files).
source_versions() {
  apt_private showsrc "$1" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -uVr
}

# Unpacks a source package into $WORK/src/<name> (Debian's patches not applied) and prints the path.
# Its copyright file goes to share/licenses for the third-party notices of the installer.
fetch_source() {
  local name="$1" dir="$WORK/src/$1" version orig
  if [ ! -d "$dir" ]; then
    for version in $(source_versions "$name"); do
      rm -rf "$WORK/dl/$name"
      mkdir -p "$WORK/dl/$name" "$WORK/src" "$PREFIX/share/licenses"
      if (cd "$WORK/dl/$name" && apt_private source --download-only -qq "$name=$version" >&2); then
        echo "$name $version" >>"$PREFIX/share/pellio/versions.txt"
        dpkg-source --skip-patches -x "$WORK/dl/$name"/*.dsc "$dir" >&2
        break
      fi
      # Some mirrors serve a package's upstream tarball but not Debian's part of it; apt has
      # checked the tarball's hash against the signed lists before keeping it.
      orig="$(find "$WORK/dl/$name" -maxdepth 1 -name "*.orig.tar.*" ! -name "*.asc" | head -n 1)"
      if [ -n "$orig" ]; then
        echo "$name $version (upstream tarball only)" >>"$PREFIX/share/pellio/versions.txt"
        mkdir -p "$dir"
        tar -xf "$orig" -C "$dir" --strip-components=1
        break
      fi
      echo "$name $version is not served, trying an older one" >&2
    done
  fi
  [ -d "$dir" ] || return 1
  if [ -f "$dir/debian/copyright" ]; then
    cp "$dir/debian/copyright" "$PREFIX/share/licenses/$name.copyright"
  fi
  echo "$dir"
}

# Applies the patches of Debian's series whose names match $2 (an extended regex), in order.
apply_debian_patches() {
  local dir="$1" pattern="$2" p
  [ -f "$dir/debian/patches/series" ] || return 0
  while read -r p _; do
    case "$p" in '' | '#'*) continue ;; esac
    if printf '%s' "$p" | grep -Eq "$pattern" && [ ! -e "$dir/.pc-$p" ]; then
      echo "applying $p" >&2
      patch -d "$dir" -p1 --forward <"$dir/debian/patches/$p" >&2
      touch "$dir/.pc-$p"
    fi
  done <"$dir/debian/patches/series"
}
