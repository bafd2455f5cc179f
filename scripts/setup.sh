#!/usr/bin/env bash
# Installs the Debian packages the project needs. Safe to run again.
#   setup.sh            what running the programs needs
#   setup.sh --build    and what building them needs
#   setup.sh --test     and what building and running the tests and benchmarks need
set -euo pipefail

RUN_PACKAGES=(
  libqt6widgets6 libqt6network6 libqt6printsupport6 libqt6sql6 qt6-qpa-plugins
  libqt6sql6-odbc libqt6sql6-sqlite
  unixodbc odbcinst libsqliteodbc odbc-postgresql postgresql-client sqlite3
  libasound2 libavcodec59 libavutil57
  libcurl4 libsodium23 libqt6keychain1 xdg-utils
  fonts-noto-cjk fonts-liberation qt6-translations-l10n
)
BUILD_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev
  unixodbc-dev
  libasound2-dev libavcodec-dev libavutil-dev libavformat-dev libswresample-dev
  libcurl4-openssl-dev
  libsodium-dev qtkeychain-qt6-dev
  espeak-ng sox libsox-fmt-all
  librsvg2-bin dpkg-dev
)
TEST_PACKAGES=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  python3-aiosmtpd xvfb xauth poppler-utils ffmpeg
  libspandsp-dev
  clang libclang-rt-14-dev
  desktop-file-utils appstream lua5.4
  gnome-keyring dbus-daemon libglib2.0-bin
  postgresql
)

packages=("${RUN_PACKAGES[@]}")
for arg in "$@"; do
  case "$arg" in
    --build) packages+=("${BUILD_PACKAGES[@]}") ;;
    --test) packages+=("${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
    *) echo "usage: $0 [--build] [--test]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
