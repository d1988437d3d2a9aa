#!/usr/bin/env bash
# Builds the Debian package (Release, in build-pkg, with Debian's hardening flags from
# dpkg-buildflags): both programs, the command-line tools and controller-sim with their language
# and definition files in /usr/lib/korvel, links in /usr/bin, the administrator's defaults in
# /etc/korvel, manual pages, desktop entries, icons, AppStream metadata and the documents in
# /usr/share/doc/korvel. Prints the package's path on the last line.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"

build="$root/build-pkg"
# Every hardening feature Debian has; the preprocessor's (_FORTIFY_SOURCE) go with the
# compiler's, since CMake reads no CPPFLAGS. Debian's -O2 stays: the Release type adds only
# NDEBUG.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL_WERROR=ON \
      -DKORVEL_BUILD_TESTS=OFF -DKORVEL_BUILD_BENCH=OFF -DKORVEL_PACKAGE=ON \
      -DCMAKE_INSTALL_PREFIX=/usr/lib/korvel \
      -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_CXX_FLAGS_RELEASE="-DNDEBUG" \
      -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/korvel_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/korvel_*.deb
