#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for Quendal: the native build, the tests, the
# Windows cross build with Wine, the fuzzers, and the German locale the tests use.
#   scripts/install-deps.sh            everything
#   scripts/install-deps.sh --native   only what the Linux build and its demo need
set -euo pipefail

native=(cmake g++ make pkg-config nlohmann-json3-dev libjpeg62-turbo-dev libpng-dev libjpeg-turbo-progs locales
        googletest libgtest-dev libbenchmark-dev
        libocct-foundation-dev libocct-modeling-algorithms-dev libocct-data-exchange-dev libtbb-dev
        libcairo2-dev fonts-dejavu-core poppler-utils python3-ezdxf admesh)
full=("${native[@]}" g++-mingw-w64-x86-64 wine64 clang-14 libclang-rt-14-dev)

want=("${full[@]}")
[ "${1:-}" = "--native" ] && want=("${native[@]}")

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The German locale: comma as decimal separator, German date and time forms.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "Generating the de_DE.UTF-8 locale"
  $sudo sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi
