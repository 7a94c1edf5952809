#!/usr/bin/env bash
# Qt for Windows, static, from Debian's own qt6-base source package, built
# once into a cache folder outside the checkout:
#   tools/windows/build-qt.sh [PREFIX]
# (default ~/.cache/morvanispiel/qt-<version>-mingw-static). The source comes
# through apt with a private source list, so the system's apt configuration is
# untouched; Debian's native Qt tools (moc, rcc, uic) serve as host tools.
# A finished build is known by its marker file, written last; anything in
# PREFIX without it (or with another recipe's) is built again from scratch.
set -euo pipefail

here="$(cd "$(dirname "$0")/../.." && pwd)"
qt_version=6.4.2
prefix="${1:-$HOME/.cache/morvanispiel/qt-$qt_version-mingw-static}"
marker="$prefix/.morvanispiel-qt-complete"
jobs="${JOBS:-$(nproc)}"
[ "$jobs" -gt 8 ] && jobs=8

# The build is known by this script and the toolchain file: a change to
# either makes a new one.
fingerprint="Qt $qt_version for Windows, static, from Debian's qt6-base source; recipe $(
  cat "$0" "$here/cmake/mingw-w64-x86_64.cmake" | sha256sum | cut -d' ' -f1)"
if [ -f "$marker" ] && [ "$(cat "$marker")" = "$fingerprint" ]; then
  echo "Qt for Windows: $prefix"
  exit 0
fi

work="$prefix.work"
rm -rf "$prefix" "$work"
mkdir -p "$work/apt/sources" "$work/apt/lists/partial" "$work/apt/archives/partial"

# deb-src for the suite this machine runs, from the archive its apt uses.
. /etc/os-release
suite="${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}"
cat >"$work/apt/sources/qt-source.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt_options=(-o Dir::Etc::sourcelist=/dev/null
             -o Dir::Etc::sourceparts="$work/apt/sources"
             -o Dir::State::Lists="$work/apt/lists"
             -o Dir::Cache::Archives="$work/apt/archives")
apt-get -q "${apt_options[@]}" update
(cd "$work" && apt-get -q "${apt_options[@]}" source --download-only "qt6-base=$(dpkg-query -W -f='${Version}' qt6-base-dev)")
(cd "$work" && dpkg-source --no-check -x qt6-base_*.dsc src >/dev/null)

# Only what the game uses: Core, Gui, Widgets, Network, Test; BMP (built in),
# JPEG and PNG; every third-party library from Qt's own copy.
cmake -S "$work/src" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DBUILD_SHARED_LIBS=OFF \
  -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
  -DFEATURE_concurrent=OFF -DFEATURE_opengl=ON -DINPUT_opengl=dynamic -DFEATURE_vulkan=OFF \
  -DFEATURE_ssl=OFF -DFEATURE_openssl=OFF -DFEATURE_schannel=OFF \
  -DFEATURE_tabletevent=OFF \
  -DFEATURE_gif=OFF -DFEATURE_ico=OFF -DFEATURE_jpeg=ON -DFEATURE_png=ON \
  -DFEATURE_freetype=ON -DFEATURE_harfbuzz=ON \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
  -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF -DFEATURE_system_md4c=OFF \
  -DFEATURE_zstd=OFF -DFEATURE_brotli=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF
cmake --build "$work/build" -j "$jobs"
cmake --install "$work/build"

rm -rf "$work"
echo "$fingerprint" >"$marker"
echo "Qt for Windows: $prefix"
