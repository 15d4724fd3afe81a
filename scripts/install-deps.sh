#!/usr/bin/env bash
# Installs the Debian packages the project needs, when any is missing, with
# their dependencies only: no recommended packages (CDO's would bring in a
# Python stack the project never uses).
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libnetcdf-dev netcdf-bin libgtest-dev "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
