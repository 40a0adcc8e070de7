#!/usr/bin/env bash
# Cross-builds the Windows program in build-win/ (configured once) and packs
# it: build-win/kavro5-VERSION-windows.zip (program, README, licence) and
# build-win/kavro5-VERSION-setup.exe (the installer).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR_WIN:-build-win}
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRO5_BENCH=OFF ${CMAKE_ARGS:-}
fi
cmake --build "$BUILD_DIR" -j2

version=$(sed -n 's/^project(kavro5 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
stage="$BUILD_DIR/package/kavro5-$version"
rm -rf "$BUILD_DIR/package" && mkdir -p "$stage"
x86_64-w64-mingw32-strip -o "$stage/kavro5.exe" "$BUILD_DIR/kavro5.exe"
# Text files with Windows line ends, so that Notepad of any age shows them.
sed 's/$/\r/' README.md >"$stage/README.txt"
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
zip_file="$(realpath "$BUILD_DIR")/kavro5-$version-windows.zip"
rm -f "$zip_file"
(cd "$BUILD_DIR/package" && zip -q -X -r "$zip_file" "kavro5-$version")
makensis -V2 -DVERSION="$version" -DSOURCE="$(realpath "$stage")" \
  -DOUTFILE="$(realpath "$BUILD_DIR")/kavro5-$version-setup.exe" data/windows/kavro5.nsi
echo "built $BUILD_DIR/kavro5.exe, $(basename "$zip_file"), kavro5-$version-setup.exe"
