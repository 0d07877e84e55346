#!/usr/bin/env bash
# Builds the Debian package from the release build, checks it (desktop-file-validate, lintian),
# installs it on this machine, starts the installed vornik --version, and removes it again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build/release -j "$(nproc)"
rm -f build/release/vornik_*.deb
(cd build/release && cpack -G DEB)
package=$(ls build/release/vornik_*.deb)

desktop-file-validate packaging/vornik.desktop packaging/vornik-autostart.desktop
lintian --fail-on error "$package"

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get install -y -qq "./$package" >/dev/null
trap '"${sudo_cmd[@]}" dpkg -P vornik >/dev/null' EXIT
version=$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/vornik --version)
echo "installed: $version"
expected=$(awk -F'[ ()]+' '/^project\(Vornik VERSION/ {print $4}' CMakeLists.txt)
case "$version" in
  "vornik $expected Build "*) ;;
  *) echo "the installed vornik says \"$version\", not version $expected" >&2; exit 1 ;;
esac
echo "package: $package checked, installed and started"
