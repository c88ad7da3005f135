#!/usr/bin/env bash
# Installs the Debian 12 packages labelprint needs to build, run and test. Quiet and quick when
# everything is already present.
set -euo pipefail

PACKAGES=(
  cmake g++ ninja-build pkg-config
  qt6-base-dev libpng-dev libjpeg62-turbo-dev libgif-dev libtiff-dev zlib1g-dev
  libcups2-dev libsqlcipher-dev sqlcipher
  libgtest-dev libgmock-dev libbenchmark-dev libzxing-dev libqrencode-dev libzint-dev
  cups printer-driver-cups-pdf ghostscript poppler-utils
  xvfb xauth imagemagick qt6-translations-l10n
  glabels  # glabels-3-batch: print_bench runs it on the same labels
  fonts-arphic-uming fonts-wqy-zenhei fonts-urw-base35
  libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-mysql
  postgresql mariadb-server
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
