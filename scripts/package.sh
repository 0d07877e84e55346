#!/usr/bin/env bash
# Builds the Debian package from the release build, checks it (desktop-file-validate, lintian, its
# contents), installs it on this machine, checks the user units of the driver and of the program
# without a display (systemd-analyze verify) and the driver's enabling, starts the installed
# vornik --version, and removes it again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build/release -j "$(nproc)"
rm -f build/release/vornik_*.deb
(cd build/release && cpack -G DEB)
package=$(ls build/release/vornik_*.deb)

desktop-file-validate packaging/vornik.desktop packaging/vornik-autostart.desktop
lintian --fail-on warning "$package"
contents=$(dpkg-deb -c "$package")
for file in usr/bin/kolvo-bluez usr/share/man/man1/kolvo-bluez.1.gz usr/lib/systemd/user/kolvo-bluez.service \
  usr/lib/systemd/user/vornik.service usr/bin/vornikctl usr/share/man/man1/vornikctl.1.gz; do
  grep -q " ./$file\$" <<<"$contents" || { echo "the package lacks /$file" >&2; exit 1; }
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get install -y -qq "./$package" >/dev/null
trap '"${sudo_cmd[@]}" dpkg -P vornik >/dev/null' EXIT
# The installed user units, checked where its program and manual page are; enabled for every user
# by the package (the global wants link of the login's target).
XDG_RUNTIME_DIR=$(mktemp -d) systemd-analyze verify --user /usr/lib/systemd/user/kolvo-bluez.service \
  /usr/lib/systemd/user/vornik.service
[ -L /etc/systemd/user/default.target.wants/kolvo-bluez.service ] ||
  { echo "the package did not enable kolvo-bluez.service for the users" >&2; exit 1; }
version=$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/vornik --version)
echo "installed: $version"
expected=$(awk -F'[ ()]+' '/^project\(Vornik VERSION/ {print $4}' CMakeLists.txt)
case "$version" in
  "vornik $expected Build "*) ;;
  *) echo "the installed vornik says \"$version\", not version $expected" >&2; exit 1 ;;
esac
echo "package: $package checked, installed and started"
